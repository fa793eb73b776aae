/*
 * Sets up a real catalogue store with a backup manager on top and reads the whole store back, so
 * tests can check that an export followed by an import restores the same state. SetUp gives each
 * test its own settings domain. It then builds the app state over those settings, and the backup
 * manager over the base fixture's manager and that app state with the default key. TearDown drains
 * the main queue, releases the manager and only then closes the base store. dump() reads cells,
 * application rows and source rows into one value that compares, while seedArrangement, addSource
 * and exported() build the states being compared.
 */
#pragma once

// A real catalogue store (CatalogStoreTest) with settings of its own, the backup manager over
// both, and readers for the whole store so that two states can be compared.
#include "app/AppState.h"
#include "backup/BackupFile.h"
#include "backup/BackupManager.h"
#include "catalog/CatalogStoreFixture.h"
#include "catalog/SourceEntity.h"
#include "platform/defaults/UserDefaults.h"

#include <QUuid>

namespace ambrix::test {

// Everything the store holds, in store sequence, in a form that compares.
struct StoreDump {
    // Read through the base fixture's cells(), outside the store unit that fills the other two
    // lists.
    QList<Cell> cells;
    QStringList apps;    // one line per application row
    QStringList sources; // one line per source row

    // The defaulted comparison checks all three lists element by element, so two dumps are equal
    // only when their order also agrees.
    bool operator==(const StoreDump&) const = default;
};

// Lets gtest print both sides of a failed dump comparison; each list is joined with "; " on its
// own line.
inline std::ostream& operator<<(std::ostream& out, const StoreDump& dump)
{
    out << dump.cells.size() << " cells:";
    for (const Cell& cell : dump.cells) {
        out << ' ' << cell;
    }
    out << "\napps: " << dump.apps.join(QStringLiteral("; ")).toStdString();
    return out << "\nsources: " << dump.sources.join(QStringLiteral("; ")).toStdString();
}

class BackupStoreTest : public CatalogStoreTest {
protected:
    void SetUp() override
    {
        CatalogStoreTest::SetUp();
        // A fresh UUID in the domain name gives each test empty settings, so a key or preference
        // written by one test cannot reach another.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("test.backup.") + QUuid::createUuid().toString(QUuid::Id128));
        appState = std::make_unique<AppState>(*defaults);
        // The base SetUp has to run first because it provides the store manager, and the app state
        // has to exist before the backup manager that takes it.
        backup = std::make_unique<BackupManager>(*manager, *appState,
                                                 BackupFile::keyFromString(BackupFile::defaultKeyString));
    }

    void TearDown() override
    {
        // Queued main-thread work may still use the backup manager, so it runs while the manager
        // is alive, and the manager is released before the base fixture closes the store it refers
        // to.
        drainMainQueue();
        backup.reset();
        CatalogStoreTest::TearDown();
    }

    StoreDump dump()
    {
        StoreDump result{cells(), {}, {}};
        inUnit([&](platform::StoreTransaction& unit) {
            // quote() turns a NULL alias into the text NULL and a string into a quoted literal.
            // coalesce makes a NULL hidden read like 0. The LEFT JOIN leaves the group id and page
            // null for an application with no group, and ORDER BY pk keeps store order.
            auto rows = unit.query(QStringLiteral(
                "SELECT a.id, a.bundleId, a.bundleName, a.version, a.build, a.name, a.\"order\", a.url, "
                "quote(a.alias), coalesce(a.hidden, 0), g.id, g.page FROM AppEntity a "
                "LEFT JOIN GroupEntity g ON g.pk = a.group_rowid ORDER BY a.pk"));
            while (rows.step()) {
                QStringList fields;
                // The 12 must match the number of selected columns; writing "<null>" keeps a null
                // column apart from an empty string.
                for (int column = 0; column < 12; ++column) {
                    fields.append(rows.isNull(column) ? QStringLiteral("<null>") : rows.text(column));
                }
                result.apps.append(fields.join(QLatin1Char('|')));
            }
            // Inside the lambda an ASSERT only leaves the lambda, so a failed step still returns a
            // partly filled dump that then fails the comparison.
            ASSERT_FALSE(rows.failed());
            const auto sources = SourceEntity::fetch(unit);
            ASSERT_TRUE(sources);
            for (const SourceEntity& source : *sources) {
                result.sources.append(QStringLiteral("%1|%2|%3|%4")
                                          .arg(SourceEntity::uuidText(source.id), source.path)
                                          .arg(source.type)
                                          .arg(source.enabled));
            }
        });
        return result;
    }

    void addSource(const QString& path, qint64 type, bool enabled)
    {
        inUnit([&](platform::StoreTransaction& unit) {
            SourceEntity source;
            source.id = QUuid::createUuid();
            source.path = path;
            source.type = type;
            source.enabled = enabled;
            // Both insert and save report success by a false result.
            ASSERT_FALSE(source.insert(unit));
            ASSERT_FALSE(unit.save());
        });
    }

    // A user's arrangement: two pages, a folder, a hidden application, an alias, two sources.
    void seedArrangement()
    {
        seed({{QStringLiteral("G-MAIL"), 0, 0, false, QString(), {QStringLiteral("Mail")}},
              {QStringLiteral("G-WORK"), 0, 1, true, QStringLiteral("Work"),
               {QStringLiteral("Notes"), QStringLiteral("Sheets"), QStringLiteral("Slides")}},
              {QStringLiteral("G-GAME"), 1, 0, false, QString(), {QStringLiteral("Chess")}},
              {QStringLiteral("G-HID"), -1, 0, false, QString(), {QStringLiteral("Spy")}}});
        // Gives the foldered Notes application a non-null alias and a version, so the dump shows
        // both columns with values that a restore must bring back.
        execute(QStringLiteral("UPDATE AppEntity SET alias = 'My Notes', version = '2.0' WHERE id = 'Notes'"));
        // The two sources differ in path, type and enabled, so each field has to survive the round
        // trip on its own.
        addSource(QStringLiteral("/opt/apps"), 0, true);
        addSource(QStringLiteral("/Games"), 1, false);
    }

    BackupContainer exported()
    {
        // The export is opened again with the manager's own key, so the container returned is what
        // an import of that file would read.
        const auto result = backup->exportBackup();
        EXPECT_TRUE(std::holds_alternative<BackupExport>(result));
        const auto read = BackupFile::open(std::get<BackupExport>(result).data, backup->key());
        EXPECT_TRUE(std::holds_alternative<BackupContainer>(read));
        return std::get<BackupContainer>(read);
    }

    // Built in this order in SetUp; backup is reset explicitly in TearDown, and the other two go
    // with the fixture.
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<BackupManager> backup;
};

} // namespace ambrix::test
