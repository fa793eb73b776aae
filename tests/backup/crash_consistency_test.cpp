// Crash consistency: a child process replaces the store over and over (a restore, an import, a
// write-back and a sync of 1,000 applications each, in turn) and is killed with SIGKILL at random
// moments. After every kill the store must open, pass SQLite's integrity check and hold one
// whole arrangement: never a mix of the one before and the one being written.
//
// The count and the seed are printed; AMBRIX_CRASH_KILLS and AMBRIX_CRASH_SEED repeat or
// lengthen a run.
#include "app/AppState.h"
#include "backup/BackupFile.h"
#include "backup/BackupManager.h"
#include "backup/LaunchpadDatabaseBuilder.h"
#include "backup/NativeDataManager.h"
#include "catalog/ApplicationManager.h"
#include "catalog/CatalogSchema.h"
#include "catalog/ScanSupport.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/BundlePaths.h"
#include "platform/store/Store.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace ambrix::test {
namespace {

// Each arrangement has this many applications and as many groups, one group per application.
constexpr int appCount = 1000;
// The parent passes the store, Launchpad database and bundle folder paths to the child through
// these variables.
const char* const storeVariable = "AMBRIX_CRASH_CHILD_STORE";
const char* const launchpadVariable = "AMBRIX_CRASH_CHILD_LAUNCHPAD";
const char* const bundlesVariable = "AMBRIX_CRASH_CHILD_BUNDLES";

// The installed applications: bundles "bundle-<i>.app" in one folder that every arrangement
// lists as an application folder, so that a sync finds each stored application on disk.
QString bundlesFolder()
{
    // The parent sets this variable with qputenv before it writes the bundles, and passes it into
    // the child's environment, so both processes build the same URLs.
    return qEnvironmentVariable(bundlesVariable);
}

QUrl bundleUrl(int i)
{
    return platform::BundlePaths::fileUrl(bundlesFolder() + QStringLiteral("/bundle-%1.app").arg(i), true);
}

QString bundleId(int i)
{
    return QStringLiteral("org.example.app%1").arg(i);
}

QString bundleName(int i)
{
    return QStringLiteral("bundle-%1").arg(i);
}

std::shared_ptr<platform::Store> openStore(const QString& path, platform::StoreError* error)
{
    return platform::Store::open({.path = path, .migrations = CatalogSchema::migrations()}, error);
}

// Builds one arrangement: group i is named tag and application i has id and name "tag-i".
// checkStore takes the text before the first '-' as the tag, so each arrangement can be told
// apart. The group's last two fields are i / 35 and i % 35, so i = 70 gives 2 and 0.
BackupContainer containerTagged(const QString& tag)
{
    BackupContainer container;
    container.metadata = {1, QStringLiteral("1"), QDateTime::currentDateTimeUtc()};
    for (int i = 0; i < appCount; ++i) {
        const QString groupId = QStringLiteral("%1-G%2").arg(tag).arg(i);
        container.data.groups.append({groupId, tag, false, i / 35, i % 35});
        AppDTO app;
        app.groupId = groupId;
        app.id = QStringLiteral("%1-%2").arg(tag).arg(i);
        app.bundleId = bundleId(i);
        app.bundleName = bundleName(i);
        app.name = app.id;
        app.url = bundleUrl(i);
        container.data.apps.append(app);
    }
    // The one source is the bundles folder, so a later sync finds every application on disk.
    container.data.sources.append({QUuid::createUuid(), bundlesFolder(), 0, true});
    return container;
}

// Supplies the installed applications the native import works from, named by the current tag.
QList<LaunchpadAppPtr> installedTagged(const QString& tag)
{
    QList<LaunchpadAppPtr> apps;
    for (int i = 0; i < appCount; ++i) {
        LaunchpadApp::Fields fields;
        fields.id = fields.name = QStringLiteral("%1-%2").arg(tag).arg(i);
        fields.bundleId = bundleId(i);
        fields.bundleName = bundleName(i);
        fields.url = bundleUrl(i);
        apps.append(LaunchpadApp::make(fields));
    }
    return apps;
}

// The child: runs until it is killed.
TEST(BackupCrashChild, ReplacesTheStoreUntilKilled)
{
    // Without the store variable this test skips, so in an ordinary run the child does nothing.
    const QString storePath = qEnvironmentVariable(storeVariable);
    if (storePath.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of the crash-consistency test";
    }
    const QString launchpadPath = qEnvironmentVariable(launchpadVariable);
    platform::StoreError error;
    const std::shared_ptr<platform::Store> store = openStore(storePath, &error);
    ASSERT_TRUE(store) << error.description().toStdString();
    ApplicationManager catalog(store);
    platform::UserDefaults defaults(QStringLiteral("test.crash.child"));
    AppState appState(defaults);
    BackupManager backup(catalog, appState, BackupFile::keyFromString(BackupFile::defaultKeyString));
    QString tag;
    // The lambda holds tag by reference, so each import sees the tag of the current step.
    NativeDataManager native(catalog, defaults, [&tag] { return installedTagged(tag); });

    // The parent waits for this line before it starts timing the kill, so setup time is never
    // mistaken for a replacement.
    std::puts("ready");
    std::fflush(stdout);
    // A random start for the counter keeps the tags of one child apart from those of the next.
    quint64 counter = QRandomGenerator::global()->generate64() % 1'000'000'000ULL;
    // The parent picks which replacement comes first, so that kills land in every kind.
    for (int step = qEnvironmentVariableIntValue("AMBRIX_CRASH_CHILD_FIRST");; ++step) {
        // The step number decides the kind, cycling restore, native import, write-back and sync
        // from the parent's chosen start.
        tag = QStringLiteral("t%1").arg(counter++);
        switch (step % 4) {
        case 0:
            ASSERT_TRUE(std::holds_alternative<QString>(backup.importBackup(containerTagged(tag))));
            break;
        case 1:
            ASSERT_TRUE(std::holds_alternative<NativeImportCounts>(native.importNativeLaunchpad(launchpadPath)));
            break;
        case 2: {
            drainMainQueue(); // lets the restore's guard go
            const QList<LaunchpadGroupPtr> groups = catalog.loadDisplayGroups().groups;
            QSet<QString> layout;
            for (const LaunchpadGroupPtr& group : groups) {
                // Renaming every group to the new tag turns the write-back into a replacement of
                // the whole arrangement.
                group->setName(tag);
                layout.insert(group->id());
            }
            bool done = false;
            ASSERT_TRUE(catalog.syncViewDataToDatabase(groups, layout, [&done](const platform::StoreError&) { done = true; }));
            ASSERT_TRUE(waitUntil([&done] { return done; }));
            break;
        }
        case 3: {
            // Every stored application is on disk: the sync renames them all to their bundles'
            // names and places nothing new.
            bool done = false;
            catalog.scanAndSync(false, [&done] { done = true; });
            // A sync scans 1,000 bundles first, so it gets a 60-second limit.
            ASSERT_TRUE(waitUntil([&done] { return done; }, 60000));
            break;
        }
        }
        // One line per finished replacement; the parent counts these lines.
        std::puts("done");
        std::fflush(stdout);
    }
}

// What the store holds after a kill, or why it is broken.
QString checkStore(const QString& path)
{
    // Returns an empty text when the store opens, passes the integrity check and holds one whole
    // arrangement.
    platform::StoreError error;
    const std::shared_ptr<platform::Store> store = openStore(path, &error);
    if (!store) {
        return QStringLiteral("does not open: ") + error.description();
    }
    QString problem;
    store->mainContext().performAndWait([&](platform::StoreTransaction& unit) {
        auto integrity = unit.query(QStringLiteral("PRAGMA integrity_check"));
        // integrity_check answers with a single row "ok" when the database is sound; anything else
        // is reported.
        if (!integrity.step() || integrity.text(0) != QLatin1String("ok")) {
            problem = QStringLiteral("integrity check: ") + integrity.text(0);
            return;
        }
        auto apps = unit.query(QStringLiteral("SELECT name, group_rowid FROM AppEntity"));
        QSet<QString> appTags;
        int appRows = 0;
        while (apps.step()) {
            ++appRows;
            // The part before the first '-' is the arrangement's tag. After a sync the names are
            // the bundles' names, whose prefix is "bundle".
            appTags.insert(apps.text(0).section(QLatin1Char('-'), 0, 0));
            // The loop keeps counting after a null group, so that problem is not overwritten by
            // the mix check below.
            if (apps.isNull(1)) {
                problem = QStringLiteral("an application without its group");
            }
        }
        auto groups = unit.query(QStringLiteral("SELECT DISTINCT name FROM GroupEntity"));
        QSet<QString> groupTags;
        while (groups.step()) {
            groupTags.insert(groups.text(0));
        }
        auto groupCount = unit.query(QStringLiteral("SELECT count(*) FROM GroupEntity"));
        groupCount.step();
        const qint64 groupRows = groupCount.int64(0);
        // A whole arrangement means exactly 1,000 applications and 1,000 groups, one tag among the
        // applications and one name among the groups.
        if (problem.isEmpty()
            && (appRows != appCount || groupRows != appCount || appTags.size() != 1 || groupTags.size() != 1)) {
            problem = QStringLiteral("a mix: %1 applications of %2 arrangements, %3 groups of %4 names")
                          .arg(appRows)
                          .arg(appTags.size())
                          .arg(groupRows)
                          .arg(groupTags.size());
        }
    });
    return problem;
}

TEST(BackupCrashConsistency, AKilledReplacementLeavesTheOldOrTheNewArrangement)
{
    // Without the variable, a run makes 25 kills.
    const int kills = qEnvironmentVariableIsSet("AMBRIX_CRASH_KILLS") ? qEnvironmentVariableIntValue("AMBRIX_CRASH_KILLS")
                                                                      : 25;
    // The seed drives the first kind and the kill delay of each child; printing it lets
    // AMBRIX_CRASH_SEED repeat the same sequence.
    const quint32 seed = qEnvironmentVariableIsSet("AMBRIX_CRASH_SEED")
                             ? static_cast<quint32>(qEnvironmentVariable("AMBRIX_CRASH_SEED").toULong())
                             : QRandomGenerator::global()->generate();
    std::printf("crash consistency: %d kills, seed %u\n", kills, seed);
    std::fflush(stdout);
    QRandomGenerator random(seed);

    const QString folder = makeTempDir(QStringLiteral("crash"));
    const QString storePath = folder + QStringLiteral("/Ambrix.sqlite");
    const QString launchpadPath = folder + QStringLiteral("/launchpad.db");
    LaunchpadDatabaseBuilder(launchpadPath).schema(); // no pages: every application goes on the extra page
    const QString bundles = folder + QStringLiteral("/Bundles");
    // Set here as well, so that bundleId and bundleUrl in the parent use the same folder as the
    // child.
    qputenv(bundlesVariable, bundles.toUtf8());
    for (int i = 0; i < appCount; ++i) {
        writeBundle(bundles + QStringLiteral("/bundle-%1.app").arg(i),
                    {.identifier = bundleId(i), .name = bundleName(i), .version = QStringLiteral("1.0")});
    }
    {
        // The arrangement before the first child: from here on the store always holds one.
        platform::StoreError error;
        std::shared_ptr<platform::Store> store = openStore(storePath, &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        ApplicationManager catalog(store);
        platform::UserDefaults defaults(QStringLiteral("test.crash.parent"));
        AppState appState(defaults);
        BackupManager backup(catalog, appState, BackupFile::keyFromString(BackupFile::defaultKeyString));
        // The first arrangement is written by a restore, inside a block whose end closes this
        // store before any child opens it.
        ASSERT_TRUE(std::holds_alternative<QString>(backup.importBackup(containerTagged(QStringLiteral("initial")))));
        drainMainQueue();
    }
    ASSERT_EQ(checkStore(storePath), QString());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(storeVariable), storePath);
    environment.insert(QString::fromLatin1(launchpadVariable), launchpadPath);
    environment.insert(QString::fromLatin1(bundlesVariable), bundles);
    int finished = 0; // replacements that completed before their child was killed
    for (int kill = 0; kill < kills; ++kill) {
        QProcess child;
        // Picks the first kind, 0 to 3, so that kills land in every kind across the run.
        const int first = static_cast<int>(random.bounded(4));
        environment.insert(QStringLiteral("AMBRIX_CRASH_CHILD_FIRST"), QString::number(first));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // The child is this same test binary, filtered down to the child test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=BackupCrashChild.ReplacesTheStoreUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        // Output is read until "ready" arrives or the child exits. The assertion below then shows
        // the child's output if it never came.
        while (!output.contains("ready") && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            output += child.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("ready")) << output.constData() << child.readAllStandardError().constData();
        // A moment within the first few replacements: each takes a few hundred milliseconds, a
        // sync (its scan first) a few seconds.
        QThread::msleep(random.bounded(first == 3 ? 2500 : 800));
        // The state is taken before the kill, so a child that had already stopped, for example on
        // a failed assertion, is told apart from a killed one.
        const bool running = child.state() == QProcess::Running;
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        // The output read before and after the kill is joined, so that every "done" line is
        // counted.
        finished += static_cast<int>((output + child.readAllStandardOutput()).count("done\n"));
        ASSERT_TRUE(running) << "the child stopped by itself: " << child.readAllStandardOutput().constData()
                             << child.readAllStandardError().constData();

        // The store is checked after every kill, so the failing kill number and the seed can be
        // reported.
        const QString problem = checkStore(storePath);
        ASSERT_TRUE(problem.isEmpty()) << "after kill " << kill + 1 << " (seed " << seed
                                       << "): " << problem.toStdString();
    }
    std::printf("crash consistency: %d kills checked, %d replacements finished between them, seed %u\n", kills,
                finished, seed);
}

} // namespace
} // namespace ambrix::test
