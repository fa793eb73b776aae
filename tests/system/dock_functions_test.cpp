/*
 * Tests for DockFunctions and DockClickMonitor without a real Dock. They check how an expose state
 * is read from a tree of elements and from the fake dock windows. They also check how the
 * persistent-apps list in a settings domain is searched and extended, through hooks for the own
 * bundle URL and a counting restart. Finally, they check how a left-button press over the fake
 * dock frame dismisses a shown launcher on a later turn of the main queue. Fixtures install their
 * fakes in constructors and remove them in destructors.
 */
#include "platform/defaults/UserDefaults.h"
#include "platform/input/PointerMonitor.h"
#include "platform/ui/DockWindows.h"
#include "platform/ui/Screens.h"
#include "support/TestSupport.h"
#include "system/DockClickMonitor.h"
#include "system/DockFunctions.h"
#include "support/FakeLauncherWindow.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using DockFunctions::DockElement;

// Builds an element from role, subrole, identifier and optional children, leaving unset parts
// empty.
DockElement element(std::optional<QString> role, std::optional<QString> subrole = {}, std::optional<QString> identifier = {},
                    std::optional<QList<DockElement>> children = {})
{
    return DockElement{std::move(role), std::move(subrole), std::move(identifier), std::move(children)};
}

TEST(DockExposeTest, OnlyTheApplicationAndItsDirectChildrenAreExamined)
{
    using namespace DockFunctions;
    // The mc identifier sits on an item inside the list, two levels below the application, so the
    // first check yields exit.
    const DockElement items = element(QStringLiteral("AXList"), {}, {}, QList<DockElement>{element(QStringLiteral("AXDockItem"), {}, QStringLiteral("mc"))});
    EXPECT_EQ(exposeStateOfDockElement(element(QStringLiteral("AXApplication"), {}, {}, QList<DockElement>{items}), 0), exposeExit);
    // The same identifier on a direct child of the application gives show-all-windows.
    EXPECT_EQ(exposeStateOfDockElement(
                  element(QStringLiteral("AXApplication"), {}, {}, QList<DockElement>{items, element({}, {}, QStringLiteral("mc"))}), 0),
              exposeShowAllWindows);
    EXPECT_EQ(exposeStateOfDockElement(
                  element(QStringLiteral("AXApplication"), {}, {}, QList<DockElement>{element(QStringLiteral("AXGroup"), QStringLiteral("AXExposeWindowGroup"))}), 0),
              exposeShowFrontWindows);
    // Mission Control wins over App Exposé on one element.
    EXPECT_EQ(exposeStateOfDockElement(element(QStringLiteral("AXMissionControlGroup"), {}, QStringLiteral("appexpose")), 1),
              exposeShowAllWindows);
    // Two levels down is not looked at; Dock items are not descended into.
    const DockElement deep = element(QStringLiteral("AXGroup"), {}, {}, QList<DockElement>{element(QStringLiteral("AXMissionControlSpacesBarGroup"))});
    EXPECT_EQ(exposeStateOfDockElement(element(QStringLiteral("AXApplication"), {}, {}, QList<DockElement>{deep}), 0), exposeExit);
    EXPECT_EQ(exposeStateOfDockElement(element(QStringLiteral("AXApplication")), 0), exposeExit);

    // Live: show desktop is the window manager's.
    platform::FakeDockWindows windows;
    // The fake stays installed only for this block and is cleared before it goes out of scope.
    platform::DockWindows::install(&windows);
    EXPECT_EQ(dockExposeState(), exposeExit);
    windows.showingDesktop = true;
    EXPECT_EQ(dockExposeState(), exposeShowDesktop);
    platform::DockWindows::install(nullptr);
}

class PersistentAppsTest : public ::testing::Test {
protected:
    PersistentAppsTest()
    {
        static int counter = 0;
        // A fresh domain per test keeps one test's list out of the next.
        dock = std::make_unique<platform::UserDefaults>(QStringLiteral("test.persistent.%1").arg(++counter));
        apps = test::makeTempDir(QStringLiteral("Applications"));
        QDir().mkpath(apps + QStringLiteral("/Notes.app"));
        QDir().mkpath(apps + QStringLiteral("/My Tool.app"));
        QDir().mkpath(apps + QStringLiteral("/Ambrix.app"));
        // Marks Ambrix.app as the running bundle, which the add cases place differently from other
        // apps.
        DockFunctions::ownBundleUrl = [this] { return QUrl::fromLocalFile(apps + QStringLiteral("/Ambrix.app")); };
        // Counts restarts instead of restarting anything.
        DockFunctions::restartDock = [this] { ++restarts; };
    }
    ~PersistentAppsTest() override
    {
        // The hooks are global, so they are reset when the fixture ends, before the captured this
        // is gone.
        DockFunctions::ownBundleUrl = nullptr;
        DockFunctions::restartDock = [] {};
    }

    // A tile in the nested form the lookup reads: a type-15 URL string inside file-data inside
    // tile-data, plus any extra top-level keys such as a GUID.
    QVariantMap tile(const QString& url, QVariantMap extra = {})
    {
        QVariantMap fileData{{QStringLiteral("_CFURLString"), url}, {QStringLiteral("_CFURLStringType"), 15}};
        QVariantMap tileData{{QStringLiteral("file-data"), fileData}, {QStringLiteral("file-label"), QStringLiteral("x")}};
        extra.insert(QStringLiteral("tile-data"), tileData);
        extra.insert(QStringLiteral("tile-type"), QStringLiteral("file-tile"));
        return extra;
    }
    // Folder URLs end with a slash and are fully encoded; for example, My Tool.app gives
    // .../My%20Tool.app/.
    QString url(const QString& name) const { return QUrl::fromLocalFile(apps + QLatin1Char('/') + name + QLatin1Char('/')).toString(QUrl::FullyEncoded); }
    // Empty when the key is missing or holds no list.
    QVariantList tiles() const { return dock->object(DockFunctions::persistentAppsKey).value_or(QVariant()).toList(); }
    QString urlAt(int i) const
    {
        return tiles().at(i).toMap()[QStringLiteral("tile-data")].toMap()[QStringLiteral("file-data")].toMap()[QStringLiteral("_CFURLString")].toString();
    }

    std::unique_ptr<platform::UserDefaults> dock;
    QString apps;
    int restarts = 0;
};

TEST_F(PersistentAppsTest, FindsAnApplicationByItsStandardizedUrl)
{
    // A tile whose tile-data is not a map and one with an unparsable URL come before Notes, and
    // the lookup must pass over both.
    dock->setObject(DockFunctions::persistentAppsKey,
                    QVariantList{QVariantMap{{QStringLiteral("tile-data"), QStringLiteral("not a map")}}, tile(QStringLiteral("%%bad url")),
                                 tile(url(QStringLiteral("Notes.app")))});
    EXPECT_TRUE(DockFunctions::isAppInDock(QUrl::fromLocalFile(apps + QStringLiteral("/Notes.app")), *dock));
    // Dot segments and a trailing slash are standardized away before comparing.
    EXPECT_TRUE(DockFunctions::isAppInDock(QUrl::fromLocalFile(apps + QStringLiteral("/./x/../Notes.app/")), *dock));
    EXPECT_FALSE(DockFunctions::isAppInDock(QUrl::fromLocalFile(apps + QStringLiteral("/My Tool.app")), *dock));

    dock->setObject(DockFunctions::persistentAppsKey, QStringLiteral("not a list"));
    EXPECT_FALSE(DockFunctions::isAppInDock(QUrl::fromLocalFile(apps + QStringLiteral("/Notes.app")), *dock));
}

// One add case: the number of existing tiles, the app to add and the index where its tile must
// land.
struct AddCase {
    const char* name;
    int existing;
    const char* app;
    int index;
};

class AddToDockTest : public PersistentAppsTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddToDockTest, InsertsTheTileWhereItBelongsAndKeepsEveryOtherKey)
{
    QVariantList list;
    // Existing tiles get distinct URLs and a GUID key, so the comparison below proves that extra
    // keys survive the add.
    for (int i = 0; i < GetParam().existing; ++i) {
        list.append(tile(QStringLiteral("file:///Other%1.app/").arg(i), {{QStringLiteral("GUID"), i}}));
    }
    dock->setObject(DockFunctions::persistentAppsKey, list);
    dock->setInteger(QStringLiteral("tilesize"), 48);
    const QUrl app = QUrl::fromLocalFile(apps + QLatin1Char('/') + QString::fromUtf8(GetParam().app));
    DockFunctions::addAppToDockAndRestart(app, *dock);
    ASSERT_EQ(tiles().size(), GetParam().existing + 1);
    EXPECT_EQ(urlAt(GetParam().index), url(QString::fromUtf8(GetParam().app)));
    EXPECT_EQ(tiles().at(GetParam().index).toMap(), DockFunctions::makeDockFileTile(app));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(dock->integerValue(QStringLiteral("tilesize"), 0), 48);
    // seen walks the original list while the new tile's index is skipped, so every other tile must
    // be unchanged and in order.
    for (int i = 0, seen = 0; i < tiles().size(); ++i) {
        if (i != GetParam().index) {
            EXPECT_EQ(tiles().at(i).toMap(), list.at(seen++).toMap());
        }
    }

    // A second add finds the first (the folder URL keeps its "/") and changes nothing.
    DockFunctions::addAppToDockAndRestart(app, *dock);
    EXPECT_EQ(tiles().size(), GetParam().existing + 1);
    EXPECT_EQ(restarts, 1);
}

// Ambrix.app lands at index 1 among five tiles, or at 0 in an empty list; other apps are appended
// at the end.
INSTANTIATE_TEST_SUITE_P(Table, AddToDockTest,
                         ::testing::Values(AddCase{"SelfIntoFive", 5, "Ambrix.app", 1}, AddCase{"SelfIntoEmpty", 0, "Ambrix.app", 0},
                                           AddCase{"OtherAppended", 5, "My Tool.app", 5},
                                           AddCase{"OtherIntoEmpty", 0, "Notes.app", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PersistentAppsTest, AFreshDockGetsItsListFromTheFirstAdd)
{
    // The domain as a fresh system has it: other keys, no kept applications.
    dock->setInteger(QStringLiteral("tilesize"), 48);
    dock->setString(QStringLiteral("orientation"), QStringLiteral("left"));
    const QUrl self = QUrl::fromLocalFile(apps + QStringLiteral("/Ambrix.app"));
    const QUrl notes = QUrl::fromLocalFile(apps + QStringLiteral("/Notes.app"));
    ASSERT_FALSE(DockFunctions::isAppInDock(self, *dock));

    DockFunctions::addAppToDockAndRestart(self, *dock);
    // With no list at all, the first add creates one holding just the new tile and leaves tilesize
    // and orientation as they were.
    EXPECT_EQ(tiles(), QVariantList{DockFunctions::makeDockFileTile(self)});
    EXPECT_TRUE(DockFunctions::isAppInDock(self, *dock));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(dock->integerValue(QStringLiteral("tilesize"), 0), 48);
    EXPECT_EQ(dock->stringValue(QStringLiteral("orientation"), {}), QStringLiteral("left"));

    // It is in the file, for the next reader: a second add finds the first.
    platform::UserDefaults reread(dock->domainName());
    EXPECT_TRUE(DockFunctions::isAppInDock(self, reread));
    DockFunctions::addAppToDockAndRestart(self, reread);
    // Adding self again changes nothing and does not restart; Notes is appended, which is the
    // second restart.
    DockFunctions::addAppToDockAndRestart(notes, reread);
    EXPECT_EQ(reread.object(DockFunctions::persistentAppsKey).value_or(QVariant()).toList(),
              (QVariantList{DockFunctions::makeDockFileTile(self), DockFunctions::makeDockFileTile(notes)}));
    EXPECT_EQ(restarts, 2);
}

TEST_F(PersistentAppsTest, AMalformedListIsLeftAlone)
{
    const QUrl notes = QUrl::fromLocalFile(apps + QStringLiteral("/Notes.app"));
    // A value that is not a list, and a list whose entry is not a map, are both left exactly as
    // they were.
    for (const QVariant& value : {QVariant(QStringLiteral("not a list")), QVariant(QVariantList{QStringLiteral("not a tile")})}) {
        dock->setObject(DockFunctions::persistentAppsKey, value);
        DockFunctions::addAppToDockAndRestart(notes, *dock);
        EXPECT_EQ(dock->object(DockFunctions::persistentAppsKey), value);
    }
    // Nothing was written, so there was no restart either.
    EXPECT_EQ(restarts, 0);
}

TEST_F(PersistentAppsTest, TheTileRecordIsExact)
{
    const QVariantMap tileRecord = DockFunctions::makeDockFileTile(QUrl::fromLocalFile(apps + QStringLiteral("/My Tool.app")));
    // The made tile has no file-label, unlike the fixture's tile().
    EXPECT_EQ(tileRecord, (QVariantMap{{QStringLiteral("tile-type"), QStringLiteral("file-tile")},
                                       {QStringLiteral("tile-data"),
                                        QVariantMap{{QStringLiteral("file-data"),
                                                     QVariantMap{{QStringLiteral("_CFURLString"), url(QStringLiteral("My Tool.app"))},
                                                                 {QStringLiteral("_CFURLStringType"), 15}}}}}}));
    EXPECT_TRUE(url(QStringLiteral("My Tool.app")).endsWith(QStringLiteral("/My%20Tool.app/")));
}

class DockClickTest : public ::testing::Test {
protected:
    DockClickTest()
    {
        // Fakes for the screens and dock windows are installed before the monitor starts and
        // removed in the destructor.
        platform::Screens::install(&screens);
        platform::DockWindows::install(&windows);
        screens.addScreen(QStringLiteral("Main"), QRectF(0, 0, 1920, 1080));
        windows.frames = {QRect(600, 1020, 720, 60)}; // a panel along the bottom edge
        monitor.pointerEvents = &events;
        // The monitor subscribes to left-button presses on the fake pointer source.
        monitor.startMonitoring();
    }
    ~DockClickTest() override
    {
        platform::Screens::install(nullptr);
        platform::DockWindows::install(nullptr);
    }

    // A press that reaches whatever window lies there: the panel inside its frame.
    void clickAt(const QPoint& topLeftPixel)
    {
        // The pixel is turned into the y-up coordinates the screens use before the press is sent.
        screens.setMouseLocation(screens.coordinates().pixelToYUp(topLeftPixel));
        // QRect(600, 1020, 720, 60) contains x 600 to 1319 and y 1020 to 1079. So (700, 1050) is
        // over the dock, while (700, 1019) and (599, 1050) are not.
        windows.pointerOverDock = QRect(600, 1020, 720, 60).contains(topLeftPixel);
        events.send(platform::PointerEventKind::leftButtonDown);
    }

    platform::FakeScreens screens;
    platform::FakeDockWindows windows;
    platform::FakePointerMonitor events;
    test::FakeLauncherWindow launcher{{.hidesAtOnce = true}};
    test::ScopedLauncherWindow launcherScope{launcher};
    DockClickMonitor monitor;
};

TEST_F(DockClickTest, AClickOnADockItemHidesTheShownLauncher)
{
    launcher.visible = true;
    clickAt({700, 1050});
    // Examined on a later turn, not inside the event.
    EXPECT_TRUE(launcher.calls.empty());
    test::drainMainQueue();
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"dismiss"});
    // For a point on the panel, the fake yields the fixed item record shown.
    EXPECT_EQ(DockFunctions::dockItemAtPoint(QPointF(700, 1050)),
              (DockFunctions::DockItemInfo{std::nullopt, QStringLiteral("未知"), std::nullopt, false}));
}

TEST_F(DockClickTest, ClicksElsewhereOrWhileHiddenDoNothing)
{
    launcher.visible = true;
    clickAt({700, 1019}); // just above the panel
    clickAt({599, 1050}); // just left of it
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.empty());

    // Hidden: the windows are not even looked at.
    launcher.visible = false;
    // Reset so the check below counts only queries made for the click while hidden.
    windows.queries = 0;
    clickAt({700, 1050});
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(windows.queries, 0);

    launcher.visible = true;
    monitor.stopMonitoring();
    // Stopping removes the monitor's subscription to left-button presses.
    EXPECT_FALSE(events.has(platform::PointerEventKind::leftButtonDown));
    clickAt({700, 1050});
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.empty());
}

} // namespace
} // namespace ambrix
