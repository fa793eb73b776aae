#include "app/AppState.h"
#include "app/NotificationChannel.h"
#include "catalog/AppEntity.h"
#include "catalog/ApplicationCatalogStore.h"
#include "catalog/ApplicationManager.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/CatalogSchema.h"
#include "catalog/GroupEntity.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/SourceEntity.h"
#include "platform/files/Mounts.h"
#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreTransaction.h"

#include "ScanSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

using namespace ambrix;
using namespace ambrix::test;
using platform::StoreTransaction;

namespace {

// One stored cell: its place, kind and the names of its applications in order.
struct Cell {
    qint64 page = 0;
    qint64 order = 0;
    bool isFolder = false;
    QString name = {};
    QStringList apps = {};

    bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "{p" << cell.page << " o" << cell.order
               << (cell.isFolder ? " folder '" + cell.name.toStdString() + "'" : std::string()) << " ["
               << cell.apps.join(QStringLiteral(",")).toStdString() << "]}";
}

Cell single(qint64 page, qint64 order, const QString& app)
{
    return Cell{page, order, false, QString(), {app}};
}

Cell folder(qint64 page, qint64 order, const QString& name, const QStringList& apps)
{
    return Cell{page, order, true, name, apps};
}

struct IconRefresh {
    QList<QUrl> urls;
    double delay = 0;
};

class StoreSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempDir(QStringLiteral("sync"));
        QDir().mkpath(root + QStringLiteral("/home"));
        CatalogEnvironment environment;
        environment.rootPrefix = root;
        environment.home = root + QStringLiteral("/home");
        environment.mountTable = [mounts = mounts] { return *mounts; };
        // Folders named in `unreadable` fail to list, as an offline network mount or an I/O
        // error would make them (permission bits do not stop a test that runs as root).
        environment.folderLister = [unreadable = unreadable](const QString& folder) {
            {
                std::lock_guard lock(unreadable->mutex);
                if (unreadable->paths.contains(folder)) {
                    return FolderListing{FolderListing::Status::unreadable, {}};
                }
            }
            return CatalogEnvironment::listFolderOnDisk(folder);
        };
        scope.emplace(environment);

        platform::StoreError error;
        store = platform::Store::open({.path = root + QStringLiteral("/Ambrix.sqlite"),
                                       .migrations = CatalogSchema::migrations(),
                                       .faults = faults},
                                      &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        manager = std::make_unique<ApplicationManager>(store);

        AppState& state = AppState::shared();
        state.setColumnsPerPage(7);
        state.setRowsPerPage(5);
        state.setBrowsingStyle(BrowsingStyleType::paged);
        state.setDisabledDefaultAppDirectoryPathsValue(QStringLiteral("[]"));

        NotificationChannel::center().addObserver(NotificationChannel::refreshPendingIcon, &observer,
                                                  [this](const platform::Notification& notification) {
                                                      refreshes.append(
                                                          {notification.userInfo.value(NotificationChannel::urlsKey)
                                                               .value<QList<QUrl>>(),
                                                           notification.userInfo.value(NotificationChannel::delayKey)
                                                               .toDouble()});
                                                  });
    }

    void TearDown() override
    {
        drainMainQueue();
        manager.reset();
        store.reset();
        scope.reset();
        AppState& state = AppState::shared();
        state.setColumnsPerPage(7);
        state.setRowsPerPage(5);
        state.setBrowsingStyle(BrowsingStyleType::paged);
        state.setDisabledDefaultAppDirectoryPathsValue(QStringLiteral("[]"));
    }

    QString bundle(const QString& relative, const InfoPlistValues& values) { return writeBundle(root + relative, values); }
    QUrl urlOf(const QString& relative) const { return QUrl::fromLocalFile(root + relative + QLatin1Char('/')); }

    // The whole scan and sync, as every caller runs it, until its completion has run.
    void scanAndSync(bool fromBackup = false)
    {
        bool done = false;
        manager->scanAndSync(fromBackup, [&done] { done = true; });
        ASSERT_TRUE(waitUntil([&done] { return done; }));
        drainMainQueue();
    }

    template <typename Work>
    void inUnit(Work work)
    {
        ASSERT_FALSE(store->mainContext().performAndWait([&](StoreTransaction& unit) { work(unit); }));
    }

    void execute(const QString& sql, const std::vector<platform::StoreValue>& values = {})
    {
        inUnit([&](StoreTransaction& unit) {
            ASSERT_FALSE(unit.execute(sql, values));
            ASSERT_FALSE(unit.save());
        });
    }

    QList<Cell> cells()
    {
        QList<Cell> result;
        inUnit([&](StoreTransaction& unit) {
            const auto groups = GroupEntity::fetch(
                unit, FetchRequest{.sortBy = QStringLiteral("page, \"order\""), .prefetchApps = true});
            ASSERT_TRUE(groups);
            for (const GroupEntity& group : *groups) {
                Cell cell{group.page, group.order, group.isFolder, group.name, {}};
                for (const AppEntity& app : group.appEntities()) {
                    cell.apps.append(app.name);
                }
                result.append(cell);
            }
        });
        return result;
    }

    QList<AppEntity> rows()
    {
        QList<AppEntity> result;
        inUnit([&](StoreTransaction& unit) { result = AppEntity::fetch(unit).value_or(QList<AppEntity>()); });
        return result;
    }

    std::optional<AppEntity> row(const QString& name)
    {
        for (const AppEntity& entity : rows()) {
            if (entity.name == name) {
                return entity;
            }
        }
        return std::nullopt;
    }

    void addSource(AppDirectoryPath::Kind kind, const QString& path)
    {
        inUnit([&](StoreTransaction& unit) {
            SourceEntity source{0, QUuid::createUuid(), path, static_cast<qint64>(kind), true};
            ASSERT_FALSE(source.insert(unit));
            ASSERT_FALSE(unit.save());
        });
    }

    void setUnreadable(const QStringList& paths)
    {
        std::lock_guard lock(unreadable->mutex);
        unreadable->paths = paths;
    }

    struct UnreadableFolders {
        std::mutex mutex;
        QStringList paths;
    };

    QString root;
    std::shared_ptr<platform::MountTable> mounts = std::make_shared<platform::MountTable>();
    std::shared_ptr<UnreadableFolders> unreadable = std::make_shared<UnreadableFolders>();
    std::shared_ptr<platform::StoreFaults> faults = std::make_shared<platform::StoreFaults>();
    std::optional<ScopedCatalogEnvironment> scope;
    std::shared_ptr<platform::Store> store;
    std::unique_ptr<ApplicationManager> manager;
    QObject observer;
    QList<IconRefresh> refreshes;
};

} // namespace

// --- First fill ------------------------------------------------------------------------------

TEST_F(StoreSync, NothingScannedIntoAnEmptyStoreCreatesNothing)
{
    bundle(QStringLiteral("/Applications/Tool.app"), {QStringLiteral("com.example.tool")});
    bundle(QStringLiteral("/home/Applications/Mine.app"), {QStringLiteral("com.example.mine")});
    // Every default folder off: the settings name them by their full paths.
    AppState::shared().setDisabledDefaultAppDirectoryPathsValue(
        QStringLiteral("[\"/Applications/\", \"/System/Applications\", \"/System/Cryptexes/App/System/Applications\", "
                       "\"%1/home/Applications\"]")
            .arg(root));
    EXPECT_TRUE(manager->enabledAppDirectoryPaths().isEmpty());

    scanAndSync();

    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(cells().isEmpty());
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(StoreSync, FirstFillLaysOutPageByPageInNameOrder)
{
    // Case and digit runs do not upset the order ("tool 2" before "Tool 10").
    QStringList expected;
    for (int i = 1; i <= 40; ++i) {
        const QString name = (i % 2 ? QStringLiteral("tool %1") : QStringLiteral("Tool %1")).arg(i);
        bundle(QStringLiteral("/Applications/%1.app").arg(name), {QStringLiteral("com.example.tool%1").arg(i)});
        expected.append(name);
    }

    scanAndSync();

    QList<Cell> want;
    for (int i = 0; i < 40; ++i) {
        want.append(single(i / 35, i, expected[i]));
    }
    EXPECT_EQ(cells(), want);
    // The first fill asks for no icon refresh.
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(StoreSync, FirstFillSortsTheSystemsOwnApplicationsIntoDefaultFolders)
{
    const QString productivity = QStringLiteral("public.app-category.productivity");
    // Singles of the system: allowlisted without category, or with a category of their own.
    bundle(QStringLiteral("/System/Applications/Calculator.app"), {QStringLiteral("com.apple.calculator")});
    bundle(QStringLiteral("/System/Applications/Mail.app"), {QStringLiteral("com.example.mail"), {}, {}, {}, productivity});
    bundle(QStringLiteral("/System/Cryptexes/App/System/Applications/Browser.app"),
           {QStringLiteral("com.example.browser"), {}, {}, {}, productivity});
    // Other: no category, a telling category, or blocklisted whatever the category.
    bundle(QStringLiteral("/System/Applications/Notes.app"), {QStringLiteral("com.example.notes")});
    bundle(QStringLiteral("/System/Applications/Atlas.app"),
           {QStringLiteral("com.example.atlas"), {}, {}, {}, QStringLiteral("public.app-category.education")});
    bundle(QStringLiteral("/System/Applications/TextEdit.app"), {QStringLiteral("com.apple.TextEdit"), {}, {}, {}, productivity});
    // Games.
    bundle(QStringLiteral("/System/Applications/Chess.app"),
           {QStringLiteral("com.example.chess"), {}, {}, {}, QStringLiteral("public.app-category.board-games")});
    // Utilities by place, before any other rule.
    bundle(QStringLiteral("/System/Applications/Utilities/Terminal.app"), {QStringLiteral("com.example.terminal"), {}, {}, {}, productivity});
    bundle(QStringLiteral("/System/Applications/Utilities/Preview.app"), {QStringLiteral("com.apple.Preview")});
    bundle(QStringLiteral("/System/Library/CoreServices/Finder.app"),
           {QStringLiteral("com.example.finder"), {}, {}, {}, QStringLiteral("public.app-category.games")});
    addSource(AppDirectoryPath::Kind::system, root + QStringLiteral("/System/Library/CoreServices"));
    // Outside the system folders everything stays single, a game too.
    bundle(QStringLiteral("/Applications/Solitaire.app"),
           {QStringLiteral("com.example.solitaire"), {}, {}, {}, QStringLiteral("public.app-category.games")});
    bundle(QStringLiteral("/Applications/Zed.app"), {QStringLiteral("com.example.zed")});
    bundle(QStringLiteral("/home/Applications/alpha.app"), {QStringLiteral("com.example.alpha")});

    scanAndSync();

    EXPECT_EQ(cells(), (QList<Cell>{
                           single(0, 0, QStringLiteral("Browser")),
                           single(0, 1, QStringLiteral("Calculator")),
                           single(0, 2, QStringLiteral("Mail")),
                           folder(0, 3, QStringLiteral("Utilities"),
                                  {QStringLiteral("Finder"), QStringLiteral("Preview"), QStringLiteral("Terminal")}),
                           folder(0, 4, QStringLiteral("Other"),
                                  {QStringLiteral("Atlas"), QStringLiteral("Notes"), QStringLiteral("TextEdit")}),
                           folder(0, 5, QStringLiteral("Games"), {QStringLiteral("Chess")}),
                           single(0, 6, QStringLiteral("alpha")),
                           single(0, 7, QStringLiteral("Solitaire")),
                           single(0, 8, QStringLiteral("Zed")),
                       }));
    // Rows keep the scan's identifiers.
    for (const AppEntity& entity : rows()) {
        EXPECT_FALSE(QUuid::fromString(entity.id).isNull());
        EXPECT_FALSE(entity.hidden.has_value());
    }
}

// --- Incremental sync ------------------------------------------------------------------------

TEST_F(StoreSync, IncrementalSyncUpdatesRemovesAndAddsAndAsksForIcons)
{
    bundle(QStringLiteral("/Applications/Alpha.app"), {QStringLiteral("com.example.alpha"), QStringLiteral("Alpha"), QStringLiteral("1.0"), QStringLiteral("1")});
    const QString bravo = bundle(QStringLiteral("/Applications/Bravo.app"), {QStringLiteral("com.example.bravo")});
    bundle(QStringLiteral("/Applications/Charlie.app"), {QStringLiteral("com.example.charlie"), QStringLiteral("Cee")});
    const QString delta = bundle(QStringLiteral("/Applications/Delta.app"), {QStringLiteral("com.example.delta"), QStringLiteral("Delta"), QStringLiteral("3")});
    bundle(QStringLiteral("/Applications/Echo.app"), {QStringLiteral("com.example.echo")});
    const QString foxtrot = bundle(QStringLiteral("/System/Applications/Foxtrot.app"), {QStringLiteral("com.example.foxtrot")});
    scanAndSync();
    ASSERT_EQ(cells().first(), folder(0, 0, QStringLiteral("Other"), {QStringLiteral("Foxtrot")}));
    const QString alphaId = row(QStringLiteral("Alpha"))->id;
    const QString charlieId = row(QStringLiteral("Charlie"))->id;
    const QString deltaId = row(QStringLiteral("Delta"))->id;
    ASSERT_TRUE(refreshes.isEmpty());

    bundle(QStringLiteral("/Applications/Alpha.app"), {QStringLiteral("com.example.alpha"), QStringLiteral("Alpha"), QStringLiteral("2.0"), QStringLiteral("1")});
    ASSERT_TRUE(QDir(bravo).removeRecursively());
    bundle(QStringLiteral("/Applications/Charlie.app"), {QStringLiteral("com.example.charlie"), QStringLiteral("Cee Two")});
    // Moved with everything else unchanged.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/home/Applications")));
    ASSERT_TRUE(QDir().rename(delta, root + QStringLiteral("/home/Applications/Delta.app")));
    ASSERT_TRUE(QDir(foxtrot).removeRecursively());
    bundle(QStringLiteral("/Applications/Golf.app"), {QStringLiteral("com.example.golf")});

    scanAndSync();

    // The folder that lost its last application stays (the layout load removes it); Bravo's
    // single cell is gone; Golf takes the first free place after the last order on page 0.
    EXPECT_EQ(cells(), (QList<Cell>{
                           folder(0, 0, QStringLiteral("Other"), {}),
                           single(0, 1, QStringLiteral("Alpha")),
                           single(0, 3, QStringLiteral("Charlie")),
                           single(0, 4, QStringLiteral("Delta")),
                           single(0, 5, QStringLiteral("Echo")),
                           single(0, 6, QStringLiteral("Golf")),
                       }));
    EXPECT_EQ(row(QStringLiteral("Alpha"))->id, alphaId);
    EXPECT_EQ(row(QStringLiteral("Alpha"))->version, QStringLiteral("2.0"));
    EXPECT_EQ(row(QStringLiteral("Charlie"))->id, charlieId);
    EXPECT_EQ(row(QStringLiteral("Charlie"))->bundleName, QStringLiteral("Cee Two"));
    EXPECT_EQ(row(QStringLiteral("Delta"))->id, deltaId);
    EXPECT_EQ(row(QStringLiteral("Delta"))->url, urlOf(QStringLiteral("/home/Applications/Delta.app")));
    EXPECT_FALSE(row(QStringLiteral("Bravo")));

    // Changed icons soon (not Charlie: a new bundle name needs no new icon), new ones later.
    ASSERT_EQ(refreshes.size(), 2);
    EXPECT_EQ(refreshes[0].delay, 0.5);
    // Same-key matches come first, then the fallback matches.
    EXPECT_EQ(refreshes[0].urls, (QList<QUrl>{urlOf(QStringLiteral("/home/Applications/Delta.app")),
                                              urlOf(QStringLiteral("/Applications/Alpha.app"))}));
    EXPECT_EQ(refreshes[1].delay, 5.0);
    EXPECT_EQ(refreshes[1].urls, QList<QUrl>{urlOf(QStringLiteral("/Applications/Golf.app"))});

    // Nothing changed: nothing written, nothing asked.
    refreshes.clear();
    const QList<Cell> before = cells();
    scanAndSync();
    EXPECT_EQ(cells(), before);
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(StoreSync, RepeatedRowsAndRowsWithoutGroupAreRemoved)
{
    bundle(QStringLiteral("/Applications/Alpha.app"), {QStringLiteral("com.example.alpha")});
    bundle(QStringLiteral("/Applications/Bravo.app"), {QStringLiteral("com.example.bravo")});
    scanAndSync();
    const AppEntity alpha = *row(QStringLiteral("Alpha"));
    const AppEntity bravo = *row(QStringLiteral("Bravo"));
    // A second row for Alpha in a cell of its own, and Bravo's cell gone.
    inUnit([&](StoreTransaction& unit) {
        GroupEntity group;
        group.id = newEntityIdentifier();
        group.page = 0;
        group.order = 9;
        ASSERT_FALSE(group.insert(unit));
        AppEntity copy = alpha;
        copy.id = newEntityIdentifier();
        copy.group = group.rowid;
        ASSERT_FALSE(copy.insert(unit));
        ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity WHERE pk = ?"), {*bravo.group}));
        ASSERT_FALSE(unit.save());
    });

    scanAndSync();

    // The first row of Alpha stays; Bravo comes back as a new application.
    const QList<AppEntity> stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(row(QStringLiteral("Alpha"))->id, alpha.id);
    EXPECT_NE(row(QStringLiteral("Bravo"))->id, bravo.id);
    EXPECT_EQ(cells(), (QList<Cell>{single(0, 0, QStringLiteral("Alpha")), single(0, 1, QStringLiteral("Bravo"))}));
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].delay, 5.0);
}

// Stray rows in a store (as a broken write or another tool leaves them): some claim the cell of a
// real application, others have none or a cell of their own. The sync drops them all, but a
// single cell goes with a stray row only when no other row names it: the real application that
// shares it keeps its cell, on its page, on this start and the next. A few rows show it as well
// as the 100,000 it was first seen with.
TEST_F(StoreSync, StrayRowsThatShareACellLeaveTheInstalledApplicationInItsPlace)
{
    bundle(QStringLiteral("/Applications/Alpha.app"), {QStringLiteral("com.example.alpha")});
    bundle(QStringLiteral("/Applications/Bravo.app"), {QStringLiteral("com.example.bravo")});
    scanAndSync();
    // Alpha on a page of its own, after Bravo's.
    execute(QStringLiteral("UPDATE GroupEntity SET page = 1, \"order\" = 0 WHERE pk = ?"),
            {*row(QStringLiteral("Alpha"))->group});
    const AppEntity alpha = *row(QStringLiteral("Alpha"));
    constexpr int strays = 6;
    inUnit([&](StoreTransaction& unit) {
        for (int i = 0; i < strays; ++i) {
            AppEntity stray;
            stray.id = newEntityIdentifier();
            stray.bundleId = QStringLiteral("junk.%1").arg(i);
            stray.name = QStringLiteral("Junk %1").arg(i);
            stray.url = urlOf(QStringLiteral("/Applications/Junk %1.app").arg(i));
            if (i % 3 == 0) {
                stray.group = *alpha.group;
                stray.groupIndex = 1 + i;
            } else if (i % 3 == 1) {
                GroupEntity own;
                own.id = newEntityIdentifier();
                own.order = 10 + i;
                ASSERT_FALSE(own.insert(unit));
                stray.group = own.rowid;
            }
            ASSERT_FALSE(stray.insert(unit));
        }
        ASSERT_FALSE(unit.save());
    });
    ASSERT_EQ(rows().size(), 2 + strays);

    ApplicationCatalogStore catalog(*manager);
    LaunchpadDataManager model(catalog, AppState::shared());
    auto shown = [&model] {
        QStringList names;
        for (const LaunchpadGroupPtr& group : model.allGroups()) {
            for (const LaunchpadAppPtr& app : group->apps()) {
                names.append(app->name());
            }
        }
        names.sort();
        return names;
    };
    const QStringList installed = {QStringLiteral("Alpha"), QStringLiteral("Bravo")};
    // Two starts: each scans, syncs and reloads the display model.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        scanAndSync();
        model.reloadFromStore();
        drainMainQueue();

        EXPECT_EQ(shown(), installed);
        const QList<AppEntity> stored = rows();
        ASSERT_EQ(stored.size(), 2);
        for (const AppEntity& entity : stored) {
            EXPECT_TRUE(entity.group) << entity.name.toStdString();
        }
        // Alpha kept its row and its cell, on its page.
        EXPECT_EQ(row(QStringLiteral("Alpha"))->id, alpha.id);
        EXPECT_EQ(row(QStringLiteral("Alpha"))->group, alpha.group);
        EXPECT_EQ(cells(), (QList<Cell>{single(0, 1, QStringLiteral("Bravo")), single(1, 0, QStringLiteral("Alpha"))}));
    }
}

TEST_F(StoreSync, RowsWithoutVersionsLearnThemBeforeMatching)
{
    const QString real = bundle(QStringLiteral("/Elsewhere/Alpha.app"),
                                {QStringLiteral("com.example.alpha"), QStringLiteral("Alpha"), QStringLiteral("4.2"), QStringLiteral("42")});
    ASSERT_TRUE(makeLink(real, root + QStringLiteral("/Applications/Alpha.app")));
    scanAndSync();
    const AppEntity before = *row(QStringLiteral("Alpha"));
    EXPECT_EQ(before.url, QUrl::fromLocalFile(root + QStringLiteral("/Applications/Alpha.app")));
    execute(QStringLiteral("UPDATE AppEntity SET bundleName = '', version = '', build = ''"));

    scanAndSync();

    // Read through the link, matched by the full key: same row, nothing to refresh.
    const AppEntity after = *row(QStringLiteral("Alpha"));
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.version, QStringLiteral("4.2"));
    EXPECT_EQ(after.build, QStringLiteral("42"));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(refreshes.isEmpty());
}

// --- Applications gone after a restore ------------------------------------------------------

// A restored arrangement names applications this machine does not have: a folder of many (and
// one that is here), and single cells. They all go in the one sync, in one save; the folder stays
// with what is left of it.
TEST_F(StoreSync, MissingApplicationsGoAllAtOnceAndTheirFolderStays)
{
    bundle(QStringLiteral("/Applications/Here.app"), {QStringLiteral("com.example.here")});
    scanAndSync();
    const AppEntity here = *row(QStringLiteral("Here"));
    constexpr int missing = 300;
    inUnit([&](StoreTransaction& unit) {
        GroupEntity restored;
        restored.id = newEntityIdentifier();
        restored.isFolder = true;
        restored.name = QStringLiteral("Restored");
        restored.order = 1;
        ASSERT_FALSE(restored.insert(unit));
        QList<AppEntity> members;
        for (int i = 0; i < missing; ++i) {
            AppEntity gone;
            gone.id = newEntityIdentifier();
            gone.bundleId = QStringLiteral("com.example.gone%1").arg(i);
            gone.name = QStringLiteral("Gone %1").arg(i, 3, 10, QLatin1Char('0'));
            gone.url = urlOf(QStringLiteral("/Applications/%1.app").arg(gone.name));
            ASSERT_FALSE(gone.insert(unit));
            members.append(gone);
            if (i == missing / 2) {
                members.append(here);
            }
        }
        ASSERT_FALSE(restored.setApps(unit, members));
        for (int i = 0; i < 2; ++i) {
            GroupEntity cell;
            cell.id = newEntityIdentifier();
            cell.order = 2 + i;
            ASSERT_FALSE(cell.insert(unit));
            AppEntity gone;
            gone.id = newEntityIdentifier();
            gone.name = QStringLiteral("Single %1").arg(i);
            gone.url = urlOf(QStringLiteral("/Applications/Single %1.app").arg(i));
            gone.group = cell.rowid;
            ASSERT_FALSE(gone.insert(unit));
        }
        ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity WHERE pk = ?"), {*here.group}));
        ASSERT_FALSE(unit.save());
    });
    ASSERT_EQ(rows().size(), missing + 3);

    scanAndSync();

    EXPECT_EQ(cells(), QList<Cell>{folder(0, 1, QStringLiteral("Restored"), {QStringLiteral("Here")})});
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().id, here.id);
}

// A quit does not wait for a sync: once stopped, a sync under way or queued writes nothing, and
// every caller's completion still runs.
TEST_F(StoreSync, AStoppedSyncWritesNothing)
{
    bundle(QStringLiteral("/Applications/Alpha.app"), {QStringLiteral("com.example.alpha")});
    const QString bravo = bundle(QStringLiteral("/Applications/Bravo.app"), {QStringLiteral("com.example.bravo")});
    scanAndSync();
    ASSERT_TRUE(QDir(bravo).removeRecursively());
    bundle(QStringLiteral("/Applications/Charlie.app"), {QStringLiteral("com.example.charlie")});
    const QList<Cell> before = cells();

    // Stopped between the rows of an incremental sync.
    const QList<LaunchpadAppPtr> scanned = manager->scanApplications();
    ASSERT_EQ(scanned.size(), 2);
    manager->sync().stop();
    EXPECT_TRUE(manager->sync().isStopped());
    inUnit([&](StoreTransaction& unit) {
        manager->syncIncrementally(unit, false, scanned, AppEntity::fetch(unit).value(), 35, BrowsingStyleType::paged);
        EXPECT_FALSE(unit.hasChanges());
    });
    EXPECT_EQ(cells(), before);

    // Stopped while a run waits for the store thread; a later call does not sync either.
    ApplicationManager other(store);
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    store->newBackgroundContext(QStringLiteral("hold")).perform([&](StoreTransaction&) {
        holding = true;
        while (!release) {
            QThread::msleep(1);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));
    int finished = 0;
    other.scanAndSync(false, [&] { ++finished; });
    other.sync().stop();
    release = true;
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    other.scanAndSync(false, [&] { ++finished; });
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    drainMainQueue();
    EXPECT_EQ(cells(), before);
    EXPECT_TRUE(refreshes.isEmpty());
}

// --- Placement of new applications -----------------------------------------------------------

namespace {

struct PlacementCase {
    const char* title;
    QList<int> pageSizes; // visible cells already on pages 0, 1, … (orders 0, 1, …)
    BrowsingStyleType style;
    bool fromBackup;
    int newApps;
    QList<std::pair<qint64, qint64>> expected; // (page, order) of each new application, by name
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << c.title;
}

class Placement : public StoreSync, public ::testing::WithParamInterface<PlacementCase> {};

} // namespace

TEST_P(Placement, NewApplicationsFindTheirPage)
{
    const PlacementCase& c = GetParam();
    // 4 × 4 cells per page, the smallest grid, keeps the layouts small.
    AppState::shared().setColumnsPerPage(4);
    AppState::shared().setRowsPerPage(4);
    AppState::shared().setBrowsingStyle(c.style);

    // The cells already there hold applications that are on disk, so the sync keeps them; one
    // hidden application sits on page -1.
    int seeded = 0;
    for (int page = 0; page < c.pageSizes.size(); ++page) {
        for (int order = 0; order < c.pageSizes[page]; ++order, ++seeded) {
            bundle(QStringLiteral("/Applications/Seed %1.app").arg(seeded), {QStringLiteral("com.example.seed%1").arg(seeded)});
        }
    }
    bundle(QStringLiteral("/Applications/Hidden.app"), {QStringLiteral("com.example.hidden")});
    const QList<LaunchpadAppPtr> existing = manager->scanApplications();
    inUnit([&](StoreTransaction& unit) {
        int index = 0;
        for (int page = 0; page < c.pageSizes.size(); ++page) {
            for (int order = 0; order < c.pageSizes[page]; ++order, ++index) {
                const QString name = QStringLiteral("Seed %1").arg(index);
                const auto app = std::find_if(existing.begin(), existing.end(),
                                              [&](const LaunchpadAppPtr& a) { return a->name() == name; });
                ASSERT_NE(app, existing.end());
                GroupEntity group{0, newEntityIdentifier(), false, QString(), order, page, std::nullopt};
                ASSERT_FALSE(group.insert(unit));
                AppEntity entity = AppEntity::fromRecord({(*app)->id(), (*app)->bundleId(), (*app)->bundleName(),
                                                          (*app)->version(), (*app)->build(), name, 0, (*app)->url(),
                                                          std::nullopt, std::nullopt});
                entity.group = group.rowid;
                ASSERT_FALSE(entity.insert(unit));
            }
        }
        const auto hidden = std::find_if(existing.begin(), existing.end(),
                                         [](const LaunchpadAppPtr& a) { return a->name() == QLatin1String("Hidden"); });
        GroupEntity group{0, newEntityIdentifier(), false, QString(), 0, GroupEntity::hiddenPage, std::nullopt};
        ASSERT_FALSE(group.insert(unit));
        AppEntity entity = AppEntity::fromRecord({(*hidden)->id(), (*hidden)->bundleId(), QString(), QString(), QString(),
                                                  QStringLiteral("Hidden"), 0, (*hidden)->url(), std::nullopt, true});
        entity.group = group.rowid;
        ASSERT_FALSE(entity.insert(unit));
        ASSERT_FALSE(unit.save());
    });
    for (int i = 0; i < c.newApps; ++i) {
        bundle(QStringLiteral("/Applications/New %1.app").arg(QChar('A' + i)), {QStringLiteral("com.example.new%1").arg(i)});
    }

    scanAndSync(c.fromBackup);

    QList<std::pair<qint64, qint64>> placed;
    for (const Cell& cell : cells()) {
        if (!cell.apps.isEmpty() && cell.apps.first().startsWith(QLatin1String("New "))) {
            placed.append({cell.page, cell.order});
        }
    }
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, c.expected);
    // The hidden application stays where it was.
    EXPECT_EQ(cells().first(), single(-1, 0, QStringLiteral("Hidden")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(
        PlacementCase{"paged: the first page with room", {16, 16, 15}, BrowsingStyleType::paged, false, 1, {{2, 15}}},
        PlacementCase{"paged: a gap before the last page", {16, 14, 16}, BrowsingStyleType::paged, false, 2, {{1, 14}, {1, 15}}},
        PlacementCase{"paged: every page full", {16, 16}, BrowsingStyleType::paged, false, 2, {{2, 1}, {2, 2}}},
        PlacementCase{"paged: no visible cell", {}, BrowsingStyleType::paged, false, 2, {{1, 1}, {1, 2}}},
        PlacementCase{"scroll: the last page has room", {16, 14}, BrowsingStyleType::scroll, false, 1, {{1, 14}}},
        PlacementCase{"scroll: the last page is full", {16, 16}, BrowsingStyleType::scroll, false, 1, {{2, 1}}},
        PlacementCase{"scroll: a gap is not filled", {14, 16}, BrowsingStyleType::scroll, false, 1, {{2, 1}}},
        PlacementCase{"after a restore", {16, 1}, BrowsingStyleType::paged, true, 3, {{100, 1}, {100, 2}, {100, 3}}}));

// --- External volumes ------------------------------------------------------------------------

TEST_F(StoreSync, ApplicationsOfAnUnmountedVolumeStayUntilItComesBack)
{
    // The folder is the mount point itself: unmounting leaves it behind, empty.
    const QString volume = root + QStringLiteral("/media/usb");
    addSource(AppDirectoryPath::Kind::external, volume);
    *mounts = platform::MountTable::parse(QByteArray("1 1 8:1 / ") + QFile::encodeName(volume) + " rw - vfat /dev/sdb1 rw\n");
    const QString tool = writeBundle(volume + QStringLiteral("/Tool.app"), {QStringLiteral("com.example.tool")});
    // The same case on a folder that is no volume, for comparison.
    const QString local = root + QStringLiteral("/Local");
    addSource(AppDirectoryPath::Kind::external, local);
    const QString kept = writeBundle(local + QStringLiteral("/Kept.app"), {QStringLiteral("com.example.kept")});
    scanAndSync();
    const QString toolId = row(QStringLiteral("Tool"))->id;
    ASSERT_EQ(cells().size(), 2);

    // Unmounted: the empty folder is still there, but the volume is not.
    ASSERT_TRUE(QDir(tool).removeRecursively());
    *mounts = platform::MountTable();
    ASSERT_TRUE(QDir(kept).removeRecursively());
    scanAndSync();

    EXPECT_EQ(row(QStringLiteral("Tool"))->id, toolId);
    EXPECT_FALSE(row(QStringLiteral("Kept")));
    EXPECT_EQ(cells(), QList<Cell>{single(0, 1, QStringLiteral("Tool"))});

    // Mounted again: matched as before.
    *mounts = platform::MountTable::parse(QByteArray("1 1 8:1 / ") + QFile::encodeName(volume) + " rw - vfat /dev/sdb1 rw\n");
    writeBundle(volume + QStringLiteral("/Tool.app"), {QStringLiteral("com.example.tool")});
    scanAndSync();
    EXPECT_EQ(row(QStringLiteral("Tool"))->id, toolId);
    EXPECT_EQ(rows().size(), 1);

    // Mounted and the application gone: now it is removed.
    ASSERT_TRUE(QDir(volume + QStringLiteral("/Tool.app")).removeRecursively());
    scanAndSync();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(cells().isEmpty());
}

// --- Folders that cannot be read ------------------------------------------------------------

// A folder the user added (no volume, so it never counts as unmounted) stops listing, at its
// root or in a subfolder: what lies below it is unknown, and nothing there may be removed.
TEST_F(StoreSync, ApplicationsOfAFolderThatCannotBeListedStayUntilItCanBe)
{
    const QString added = root + QStringLiteral("/Network");
    addSource(AppDirectoryPath::Kind::external, added);
    writeBundle(added + QStringLiteral("/Top.app"), {QStringLiteral("com.example.top")});
    writeBundle(added + QStringLiteral("/Sub/Deep.app"), {QStringLiteral("com.example.deep")});
    scanAndSync();
    ASSERT_TRUE(row(QStringLiteral("Top")) && row(QStringLiteral("Deep")));
    const std::string topId = row(QStringLiteral("Top"))->id.toStdString();
    const std::string deepId = row(QStringLiteral("Deep"))->id.toStdString();
    execute(QStringLiteral("UPDATE AppEntity SET alias = 'Mine' WHERE name = 'Top'"));
    const QList<Cell> before = cells();
    ASSERT_EQ(before.size(), 2);

    for (const QString& failing : {added, added + QStringLiteral("/Sub")}) {
        SCOPED_TRACE(failing.toStdString());
        setUnreadable({failing});
        ASSERT_EQ(manager->scanEnabledFolders().unreadableFolders, QStringList{failing});
        scanAndSync();
        const std::optional<AppEntity> top = row(QStringLiteral("Top"));
        const std::optional<AppEntity> deep = row(QStringLiteral("Deep"));
        ASSERT_TRUE(top && deep) << "removed with a folder that could not be read";
        EXPECT_EQ(top->id.toStdString(), topId);
        EXPECT_EQ(top->aliasOrEmpty().toStdString(), "Mine");
        EXPECT_EQ(deep->id.toStdString(), deepId);
        EXPECT_EQ(cells(), before);
    }

    // Readable again: an application that is really gone is removed, the other one stays.
    setUnreadable({});
    ASSERT_TRUE(QDir(added + QStringLiteral("/Sub")).removeRecursively());
    scanAndSync();
    ASSERT_TRUE(row(QStringLiteral("Top")));
    EXPECT_EQ(row(QStringLiteral("Top"))->id.toStdString(), topId);
    EXPECT_FALSE(row(QStringLiteral("Deep")));
}

// Without the list of the folders the user added, the scan misses them; the sync must not take
// their applications for gone.
TEST_F(StoreSync, AFailedFetchOfTheStoredFoldersSyncsNothing)
{
    const QString added = root + QStringLiteral("/Mine");
    addSource(AppDirectoryPath::Kind::external, added);
    writeBundle(added + QStringLiteral("/Tool.app"), {QStringLiteral("com.example.tool")});
    bundle(QStringLiteral("/Applications/Other.app"), {QStringLiteral("com.example.other")});
    scanAndSync();
    ASSERT_EQ(rows().size(), 2);

    // The scan's fetch of the stored folders fails.
    faults->fail(platform::StoreFaults::Point::prepare);
    bundle(QStringLiteral("/Applications/New.app"), {QStringLiteral("com.example.new")});
    scanAndSync();
    EXPECT_TRUE(row(QStringLiteral("Tool")));
    EXPECT_FALSE(row(QStringLiteral("New")));

    // The sync's own fetch of the external folders fails.
    const std::optional<AppEntity> tool = row(QStringLiteral("Tool"));
    ASSERT_TRUE(tool);
    ASSERT_TRUE(QDir(added).removeRecursively());
    const QList<AppEntity> stored = rows();
    inUnit([&](StoreTransaction& unit) {
        faults->fail(platform::StoreFaults::Point::prepare);
        manager->syncIncrementally(unit, false, {}, stored, 35, BrowsingStyleType::paged);
    });
    EXPECT_EQ(rows().size(), 2);

    scanAndSync();
    ASSERT_TRUE(row(QStringLiteral("Tool"))) << "an added folder that is gone counts as unmounted";
    EXPECT_EQ(row(QStringLiteral("Tool"))->id.toStdString(), tool->id.toStdString());
    EXPECT_TRUE(row(QStringLiteral("New")));
}

// --- Overlapping runs ------------------------------------------------------------------------

TEST_F(StoreSync, OverlappingRunsCoalesceAndFillOnce)
{
    for (int i = 0; i < 12; ++i) {
        bundle(QStringLiteral("/Applications/Tool %1.app").arg(i), {QStringLiteral("com.example.tool%1").arg(i)});
    }
    // Hold the store thread, so that the first run cannot finish while the others are asked for.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    store->newBackgroundContext(QStringLiteral("hold")).perform([&](StoreTransaction&) {
        holding = true;
        while (!release) {
            QThread::msleep(1);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));

    QList<int> finished;
    manager->scanAndSync(false, [&] { finished.append(1); });
    manager->scanAndSync(false, [&] { finished.append(2); });
    manager->scanAndSync(true, [&] { finished.append(3); });
    manager->scanAndSync(false);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 3; }));
    drainMainQueue();

    EXPECT_EQ(finished, (QList<int>{1, 2, 3}));
    EXPECT_EQ(manager->finishedScanRuns(), 2u);
    EXPECT_EQ(rows().size(), 12);
    EXPECT_EQ(cells().size(), 12);

    // Once idle, a new call runs at once again.
    scanAndSync();
    EXPECT_EQ(manager->finishedScanRuns(), 3u);
}
