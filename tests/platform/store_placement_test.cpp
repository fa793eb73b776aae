// Putting the program's copy at the store's path: what a start finds after a kill cut it short,
// what becomes of a file that comes to the path meanwhile, names in the program's way, and notes
// and copies that are not what they claim.

#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "StoreFileTestSupport.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace store_test;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using ambrix::test::writeFile;

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A store in a fresh folder, with faults a test arms: `early` groups, the file as it was then
// (an earlier copy to put back), and `late` groups after them.
struct Placing {
    QString folder = makeTempDir(QStringLiteral("store-placing"));
    QString path = folder + QStringLiteral("/Ambrix.sqlite");
    QString copy = path + QStringLiteral(".rewrite");
    std::shared_ptr<StoreFaults> faults = std::make_shared<StoreFaults>();
    std::shared_ptr<Store> store;
    QStringList early;
    QByteArray earlier;
    QStringList programs;

    Placing()
    {
        StoreError error;
        store = Store::open({.path = path, .migrations = schema, .faults = faults}, &error);
        EXPECT_TRUE(store) << describe(error);
        if (store) {
            early = addGroups(store, QStringLiteral("early"), 20);
            earlier = readFile(path);
            programs = sorted(early + addGroups(store, QStringLiteral("late"), 20));
        }
    }
    ~Placing()
    {
        if (store) {
            store->close();
        }
    }

    // Runs `act` once, at the named step of the next placement.
    void atStep(const QString& name, std::function<void()> act)
    {
        faults->observeSteps([this, name, act = std::move(act)](const QString& step) {
            if (step == name) {
                faults->observeSteps({});
                act();
            }
        });
    }
};

} // namespace

// Before, anything at the name of the copy's temporary file (a folder, a link) made every
// placement and the quit's copy fail ("cannot be made: File exists"), and the quit lost what the
// program held; a link there was deleted. Now the copy is written under the next free name and
// what stood in the way is left as it was.
TEST(StorePlacementTest, ANameInTheProgramsWayIsPassedForTheNextFreeOne)
{
    struct Case {
        const char* what;
        std::function<void(const QString& name, const QString& elsewhere)> block;
    };
    const Case cases[] = {
        {"a folder", [](const QString& name, const QString&) { ASSERT_TRUE(QDir().mkdir(name)); }},
        {"a link to a file elsewhere",
         [](const QString& name, const QString& elsewhere) {
             ASSERT_TRUE(writeFile(elsewhere, "elsewhere"));
             ASSERT_EQ(::symlink(encoded(elsewhere).constData(), encoded(name).constData()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placing p;
        ASSERT_TRUE(p.store);
        const QString inTheWay = p.copy + QStringLiteral(".part");
        const QString elsewhere = makeTempDir(QStringLiteral("store-elsewhere")) + QStringLiteral("/file");
        c.block(inTheWay, elsewhere);
        StoreLogLines log;

        // A placement, then the quit's copy while a folder stands at the path.
        writeInPlace(p.path, p.earlier);
        EXPECT_TRUE(insertGroup(p.store, QStringLiteral("g-placed")).writtenAgain);
        EXPECT_EQ(sorted(column(p.path, "SELECT id FROM GroupEntity")), p.programs);
        ASSERT_TRUE(QFile::remove(p.path));
        ASSERT_TRUE(QDir().mkdir(p.path));
        EXPECT_EQ(insertGroup(p.store, QStringLiteral("g-refused")).code, StoreErrorCode::fileReplaced);
        p.store->close();
        EXPECT_EQ(log.containing(QStringLiteral("is lost")), QStringList());
        const QStringList stays = log.containing(QStringLiteral("; it stays at "));
        EXPECT_EQ(stays.size(), 1) << log.containing(QString()).join(u'\n').toStdString();
        for (const QString& line : stays) {
            EXPECT_EQ(sorted(column(line.section(QStringLiteral("; it stays at "), 1), "SELECT id FROM GroupEntity")),
                      sorted(p.programs + QStringList{QStringLiteral("g-refused")}));
        }

        const QFileInfo after(inTheWay);
        if (after.isSymLink()) {
            EXPECT_EQ(after.symLinkTarget(), elsewhere);
            EXPECT_EQ(readFile(elsewhere), QByteArray("elsewhere"));
        } else {
            EXPECT_TRUE(after.isDir()) << "left as it was";
        }
    }
}
