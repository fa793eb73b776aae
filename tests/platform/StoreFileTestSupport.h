#pragma once

// What the tests of the store's files share: its log lines, readers of a file as a start reads
// it, and writers that change a file in place as another program does.

#include "platform/dispatch/Clock.h"
#include "platform/log/PlatformLog.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace store_test {

using ambrix::test::readFile;
using ambrix::test::writeFile;

// The store's own log lines while it lives, from any thread.
struct StoreLogLines {
    std::mutex mutex;
    QList<std::pair<PlatformLogLevel, QString>> lines;

    StoreLogLines()
    {
        setPlatformLogHandler([this](PlatformLogLevel level, const QString& message) {
            std::lock_guard lock(mutex);
            lines.append({level, message});
        });
    }
    ~StoreLogLines() { setPlatformLogHandler({}); }

    QStringList containing(const QString& text)
    {
        std::lock_guard lock(mutex);
        QStringList found;
        for (const auto& [level, message] : std::as_const(lines)) {
            if (message.contains(text)) {
                found.append(message);
            }
        }
        return found;
    }
    // Every line, for a failure's message.
    std::string all() { return containing(QString()).join(u'\n').toStdString(); }
    int errors()
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(lines.begin(), lines.end(),
                                 [](const auto& line) { return line.first == PlatformLogLevel::error; }));
    }
};

// The first column of a query on the file at `path` as a start reads it (with its log).
inline QStringList column(const QString& path, const char* sql)
{
    QStringList values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &rows, nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
            }
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return values;
}

// `count` groups "<prefix>-<n>", each with an application, in one save; the ids in order.
inline QStringList addGroups(const std::shared_ptr<Store>& store, const QString& prefix, int count)
{
    QStringList ids;
    const StoreError notRun = store->mainContext().performAndWait([&](StoreTransaction& unit) {
        for (int n = 0; n < count; ++n) {
            const QString id = QStringLiteral("%1-%2").arg(prefix).arg(n, 4, 10, QLatin1Char('0'));
            ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name, \"order\") VALUES (?, ?, ?)"),
                                      {id, QString(40, QLatin1Char('n')), n}));
            ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO AppEntity (id, name, \"group\") VALUES (?, ?, ?)"),
                                      {id, id, unit.lastInsertRowId()}));
            ids << id;
        }
        ASSERT_FALSE(unit.save());
    });
    EXPECT_FALSE(notRun) << describe(notRun);
    return ids;
}

inline QString keptName(const QString& path)
{
    return path + QStringLiteral(".replaced-")
           + Clock::current().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Another store of the same schema whose pages lie otherwise than the program's: `count` groups
// with long names, saved and closed, so that its file alone holds it.
inline QByteArray otherStore(const QString& prefix, int count)
{
    const QString folder = ambrix::test::makeTempDir(QStringLiteral("store-other"));
    const QString path = folder + QStringLiteral("/Other.sqlite");
    StoreError error;
    std::shared_ptr<Store> other = Store::open({.path = path, .migrations = schema}, &error);
    EXPECT_TRUE(other) << describe(error);
    if (!other) {
        return {};
    }
    addGroups(other, prefix, count);
    other->close();
    return readFile(path);
}

// A copy of the files in `folder`, as a kill at this moment would leave them; its path.
inline QString copyOfFolder(const QString& folder)
{
    const QString copy = ambrix::test::makeTempDir(QStringLiteral("store-snapshot"));
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::copy(folder + QLatin1Char('/') + name, copy + QLatin1Char('/') + name);
    }
    return copy;
}

// The names of the files kept aside in `folder`.
inline QStringList keptFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.replaced-*")}, QDir::Files | QDir::System | QDir::Hidden);
}

// Writes `bytes` into the file at `path` itself, as cp or a shell's ": >" do: the same file,
// other content.
inline void writeInPlace(const QString& path, const QByteArray& bytes)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    ASSERT_EQ(before.st_ino, after.st_ino) << "written in place";
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace store_test
