#pragma once

// A real catalogue store in a temporary folder with an ApplicationManager over it, and a compact
// way to write and read whole layouts: a layout is a list of cells, each with its applications
// by id, in order.
#include "catalog/ApplicationManager.h"
#include "catalog/CatalogSchema.h"
#include "catalog/GroupEntity.h"
#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ambrix::test {

[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

[[maybe_unused]] static void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

// One stored cell as written by seed() and read back by cells().
struct Cell {
    QString id;
    qint64 page = 0;
    qint64 order = 0;
    bool isFolder = false;
    QString name = {};
    // Application ids in the cell's order (by "order", then relationship sequence).
    QStringList apps = {};

    bool operator==(const Cell&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "{" << cell.id.toStdString() << " p" << cell.page << " o" << cell.order
               << (cell.isFolder ? " folder '" + cell.name.toStdString() + "'" : std::string()) << " ["
               << cell.apps.join(QStringLiteral(",")).toStdString() << "]}";
}

// One stored application row.
struct AppRow {
    QString id;
    qint64 order = 0;
    std::optional<QString> alias;
    std::optional<bool> hidden;
    std::optional<QString> groupId;
    bool operator==(const AppRow&) const = default;
};

class CatalogStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempDir(QStringLiteral("catalog"));
        faults = std::make_shared<platform::StoreFaults>();
        platform::StoreError error;
        store = platform::Store::open({.path = folder + QStringLiteral("/Ambrix.sqlite"),
                                       .migrations = CatalogSchema::migrations(),
                                       .faults = faults},
                                      &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        manager = std::make_unique<ApplicationManager>(store);
        store->addChangeObserver(nullptr, [this](const platform::StoreChanges& changes) {
            savedContexts.append(changes.contextName);
        });
    }

    void TearDown() override
    {
        drainMainQueue();
        manager.reset();
        store.reset();
    }

    // Runs work as one unit of the main context and waits; fails the test when it did not run.
    void inUnit(const std::function<void(platform::StoreTransaction&)>& work)
    {
        const platform::StoreError notRun = store->mainContext().performAndWait(work);
        ASSERT_FALSE(notRun) << notRun.description().toStdString();
        drainMainQueue();
    }

    // Writes cells and their applications (order and relationship sequence = list position,
    // URL "/Applications/<id>.app"), in list sequence, as one saved unit.
    void seed(const QList<Cell>& cells)
    {
        inUnit([&](platform::StoreTransaction& unit) {
            for (const Cell& cell : cells) {
                GroupEntity group;
                group.id = cell.id;
                group.page = cell.page;
                group.order = cell.order;
                group.isFolder = cell.isFolder;
                group.name = cell.name;
                ASSERT_FALSE(group.insert(unit));
                for (qsizetype i = 0; i < cell.apps.size(); ++i) {
                    AppEntity app = appNamed(cell.apps[i]);
                    app.order = i;
                    app.group = group.rowid;
                    app.groupIndex = i;
                    app.hidden = cell.page == GroupEntity::hiddenPage ? std::optional<bool>(true) : std::nullopt;
                    ASSERT_FALSE(app.insert(unit));
                }
            }
            ASSERT_FALSE(unit.save());
        });
        savedContexts.clear();
    }

    static AppEntity appNamed(const QString& id)
    {
        AppEntity app;
        app.id = id;
        app.name = id;
        app.bundleId = QStringLiteral("org.example.") + id;
        app.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(id));
        return app;
    }

    // Every stored cell, by page, order and store sequence, with its applications.
    QList<Cell> cells()
    {
        QList<Cell> result;
        inUnit([&](platform::StoreTransaction& unit) {
            const auto groups =
                GroupEntity::fetch(unit, {.sortBy = QStringLiteral("page, \"order\""), .prefetchApps = true});
            ASSERT_TRUE(groups);
            for (const GroupEntity& group : *groups) {
                Cell cell{group.id, group.page, group.order, group.isFolder, group.name, {}};
                for (const AppEntity& app : group.appEntities()) {
                    cell.apps.append(app.id);
                }
                result.append(cell);
            }
        });
        return result;
    }

    std::optional<Cell> cell(const QString& id)
    {
        for (const Cell& each : cells()) {
            if (each.id == id) {
                return each;
            }
        }
        return std::nullopt;
    }

    // Every stored application row in store sequence.
    QList<AppRow> appRows()
    {
        QList<AppRow> result;
        inUnit([&](platform::StoreTransaction& unit) {
            auto rows = unit.query(QStringLiteral("SELECT a.id, a.\"order\", a.alias, a.hidden, g.id FROM AppEntity a "
                                                  "LEFT JOIN GroupEntity g ON g.pk = a.group_rowid ORDER BY a.pk"));
            while (rows.step()) {
                AppRow row{rows.text(0), rows.int64(1), {}, {}, {}};
                if (!rows.isNull(2)) {
                    row.alias = rows.text(2);
                }
                if (!rows.isNull(3)) {
                    row.hidden = rows.boolean(3);
                }
                if (!rows.isNull(4)) {
                    row.groupId = rows.text(4);
                }
                result.append(row);
            }
            ASSERT_FALSE(rows.failed());
        });
        return result;
    }

    std::optional<AppRow> appRow(const QString& id)
    {
        for (const AppRow& row : appRows()) {
            if (row.id == id) {
                return row;
            }
        }
        return std::nullopt;
    }

    void execute(const QString& sql, const std::vector<platform::StoreValue>& values = {})
    {
        inUnit([&](platform::StoreTransaction& unit) {
            ASSERT_FALSE(unit.execute(sql, values));
            ASSERT_FALSE(unit.save());
        });
        savedContexts.clear();
    }

    // Waits (real time) for a background operation's completion; checks that it arrived on the
    // main thread.
    template <typename Start>
    void runAndWait(Start start)
    {
        bool done = false;
        bool onMain = false;
        start([&] {
            done = true;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(onMain);
        drainMainQueue();
    }

    QString folder;
    std::shared_ptr<platform::StoreFaults> faults;
    std::shared_ptr<platform::Store> store;
    std::unique_ptr<ApplicationManager> manager;
    // The context of every save since the last seed, in save order.
    QStringList savedContexts;
};

inline QStringList groupIds(const QList<LaunchpadGroupPtr>& groups)
{
    QStringList ids;
    for (const LaunchpadGroupPtr& group : groups) {
        ids.append(group->id());
    }
    return ids;
}

inline QStringList appIds(const LaunchpadGroupPtr& group)
{
    QStringList ids;
    for (const LaunchpadAppPtr& app : group->apps()) {
        ids.append(app->id());
    }
    return ids;
}

inline bool isUuidString(const QString& text)
{
    return text.size() == 36 && text == text.toUpper() && !QUuid::fromString(text).isNull();
}

} // namespace ambrix::test
