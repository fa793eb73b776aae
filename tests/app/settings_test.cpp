/*
 * Tests the settings layer. AppState reads and writes typed preferences through a UserDefaults
 * domain. The settings enums map to stored raw values and shown titles, resolveIconSuffix picks a
 * light or dark icon suffix, and NotificationChannel delivers posts on the main thread. Each
 * AppStateTest opens a new domain, so stored values do not carry from one test into the next. The
 * tests expect three things: reads fall back to defaults without rewriting what is stored, writes
 * store raw values and emit settingChanged with the stored key, and a second UserDefaults on the
 * same domain sees those writes at once.
 */
#include "app/AppState.h"
#include "app/IconAppearanceRule.h"
#include "app/NotificationChannel.h"
#include "app/SettingsEnums.h"
#include "platform/defaults/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace ambrix;
using platform::UserDefaults;

namespace {

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A function-local static counter gives each test its own domain, test.appstate.1,
        // test.appstate.2 and so on. The counter is shared by every test in the run and is never
        // reset.
        static int counter = 0;
        defaults = std::make_unique<UserDefaults>(QStringLiteral("test.appstate.%1").arg(++counter));
        // AppState keeps a reference to *defaults. Members are destroyed in reverse order of
        // declaration, so defaults, declared first, outlives state.
        state = std::make_unique<AppState>(*defaults);
    }
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
};

} // namespace

TEST_F(AppStateTest, AFreshInstallationReadsEveryDefaultAndWritesNothing)
{
    EXPECT_TRUE(state->isFirstLaunch());
    EXPECT_EQ(state->iconGrid(), IconGridLayout::grid7x5);
    EXPECT_EQ(state->columnsPerPage(), 7);
    EXPECT_EQ(state->rowsPerPage(), 5);
    EXPECT_EQ(state->browsingStyle(), BrowsingStyleType::paged);
    EXPECT_TRUE(state->showMenubarIcon());
    EXPECT_TRUE(state->showDockIcon());
    EXPECT_FALSE(state->isHideDock());
    EXPECT_EQ(state->appIcon(), AppIconType::ambrix);
    EXPECT_EQ(state->hotCorner(), HotCorner::off);
    EXPECT_EQ(state->trackpadGesture(), TrackpadType::four);
    EXPECT_FALSE(state->enableF4Shortcut());
    EXPECT_EQ(state->showOn(), ShowOnType::primary);
    EXPECT_EQ(state->returnToHome(), ReturnToHome::after5Min);
    EXPECT_EQ(state->sortBy(), SortByType::custom);
    EXPECT_EQ(state->sortOrder(), SortOrderType::ascending);
    EXPECT_EQ(state->lastHiddenTime(), 0.0);
    EXPECT_FALSE(state->showHiddenAppsInSearch());
    EXPECT_EQ(state->backgroundType(), BackgroundType::wallpaper);
    EXPECT_TRUE(state->isBlurWallpaper());
    EXPECT_EQ(state->glassMaterial(), GlassMaterial::ultraThin);
    EXPECT_TRUE(state->enableCrashReporting());
    EXPECT_TRUE(state->disabledDefaultAppDirectoryPaths().isEmpty());
    // No backing file exists after every getter has run, which shows that reading a default never
    // writes it back.
    EXPECT_FALSE(QFileInfo::exists(defaults->filePath()));
}

TEST_F(AppStateTest, StrayStoredValuesReadAsTheDefaultAndStayUncorrected)
{
    struct Case {
        QString key;
        QVariant stored;
    };
    // All cases but the last write to a different key, so later iterations still hold the earlier
    // bad values; every getter is checked each time and must still return its default.
    const Case cases[] = {
        {AppState::Keys::hotCorner, qint64(7)},        // names no case
        {AppState::Keys::hotCorner, qint64(5)},
        {AppState::Keys::trackpadGesture, qint64(4)},
        {AppState::Keys::appIcon, qint64(5)},
        {AppState::Keys::sortBy, QStringLiteral("1")}, // a string is no integer
        {AppState::Keys::columnsPerPage, true},        // a Bool is no Int
        {AppState::Keys::isFirstLaunch, qint64(0)},    // an Int is no Bool
        {AppState::Keys::showOn, 2.5},                 // a fractional real names no case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        defaults->setObject(c.key, c.stored);
        // The second hotCorner case overwrites the first under the same key, and both must read as
        // off.
        EXPECT_EQ(state->hotCorner(), HotCorner::off);
        EXPECT_EQ(state->trackpadGesture(), TrackpadType::four);
        EXPECT_EQ(state->appIcon(), AppIconType::ambrix);
        EXPECT_EQ(state->sortBy(), SortByType::custom);
        EXPECT_EQ(state->columnsPerPage(), 7);
        EXPECT_TRUE(state->isFirstLaunch());
        EXPECT_EQ(state->showOn(), ShowOnType::primary);
        // The stored value must stay exactly as written, so a bad value is ignored on read but
        // never replaced.
        EXPECT_EQ(*defaults->object(c.key), c.stored);
    }
    // An integral real does name a case.
    defaults->setObject(AppState::Keys::showOn, 2.0);
    // 2.0 is a whole number, so it is taken as raw 2, which this check shows is cursor; 2.5 above
    // fell back to primary.
    EXPECT_EQ(state->showOn(), ShowOnType::cursor);
}

TEST_F(AppStateTest, WritesStoreRawValuesAndAreSeenByEveryReaderAtOnce)
{
    QStringList changed;
    // Records every key passed to settingChanged, in order. The final check expects one entry per
    // setter, under the stored key names, such as columns for setColumnsPerPage.
    QObject::connect(state.get(), &AppState::settingChanged, [&](const QString& key) { changed << key; });
    state->setHotCorner(HotCorner::bottomRight);
    state->setSortOrder(SortOrderType::descending);
    state->setColumnsPerPage(9);
    state->setLastHiddenTime(1765470309.5);
    state->setIsFirstLaunch(false);

    // A second UserDefaults opened on the same domain name shows the raw stored form, not the
    // typed values that AppState returns.
    UserDefaults reader(defaults->domainName());
    // setHotCorner(bottomRight) is stored as the integer 3, and setSortOrder(descending) as 1.
    EXPECT_EQ(reader.object(QStringLiteral("HotCorner"))->toLongLong(), 3);
    EXPECT_EQ(reader.object(QStringLiteral("SortOrder"))->toLongLong(), 1);
    EXPECT_EQ(reader.object(QStringLiteral("columns"))->toLongLong(), 9);
    // The first-launch flag is stored as a Bool. This matches the earlier case, where an Int under
    // this key reads as the default.
    EXPECT_EQ(reader.object(QStringLiteral("IsFirstLaunch"))->typeId(), QMetaType::Bool);
    EXPECT_EQ(state->lastHiddenTime(), 1765470309.5);
    EXPECT_EQ(changed, (QStringList{"HotCorner", "SortOrder", "columns", "LastHiddenTime", "IsFirstLaunch"}));

    // A change made outside the application is seen at the next read.
    reader.setInteger(QStringLiteral("columns"), 8);
    // The 8 written by the other reader shows up in the next columnsPerPage() call, so the getter
    // reads the store on each call.
    EXPECT_EQ(state->columnsPerPage(), 8);
}

TEST_F(AppStateTest, DisabledFolderListDecodesOnlyAJsonArrayOfStrings)
{
    // Only the first case decodes. Any text that is not a JSON array made only of strings gives an
    // empty list, so the single number in ["/a", 3] discards the string next to it as well.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral(R"(["/Applications/Utilities", "/System/Applications"])"),
         {"/Applications/Utilities", "/System/Applications"}},
        {QStringLiteral("[]"), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral(R"({"a": "b"})"), {}},
        {QStringLiteral(R"(["/a", 3])"), {}},
        {QStringLiteral("not json"), {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        state->setDisabledDefaultAppDirectoryPathsValue(text);
        EXPECT_EQ(state->disabledDefaultAppDirectoryPaths(), expected);
    }
}

// The values are written on the main thread and read on a std::thread. join() orders the worker's
// reads before the checks, so no further locking is needed to compare them.
TEST_F(AppStateTest, ReadsFromAWorkerThreadSeeTheMainThreadsWrites)
{
    state->setColumnsPerPage(6);
    state->setBrowsingStyle(BrowsingStyleType::scroll);
    int columns = 0;
    BrowsingStyleType style = BrowsingStyleType::paged;
    std::thread worker([&] {
        columns = state->columnsPerPage();
        style = state->browsingStyle();
    });
    worker.join();
    EXPECT_EQ(columns, 6);
    EXPECT_EQ(style, BrowsingStyleType::scroll);
}

TEST(SettingsEnums, RawValuesAreAStoredFormat)
{
    // These raw values are the stored format. Changing them would change how settings that are
    // already saved read back.
    EXPECT_EQ(rawValue(TrackpadType::off), 0);
    EXPECT_EQ(rawValue(HotCorner::off), 4);
    EXPECT_EQ(rawValue(ReturnToHome::after5Min), 6);
    EXPECT_EQ(rawValue(GlassMaterial::ultraThick), 4);
    EXPECT_EQ(rawValue(IconGridLayout::grid10x6), 7);
    EXPECT_EQ(rawValue(ShowOnType::dock), 3);
    // enumFromRaw gives an empty optional for a raw value outside the cases, negatives included; 3
    // maps to SortByType::opened.
    EXPECT_FALSE(enumFromRaw<TrackpadType>(4));
    EXPECT_FALSE(enumFromRaw<HotCorner>(5));
    EXPECT_FALSE(enumFromRaw<SortByType>(-1));
    EXPECT_EQ(enumFromRaw<SortByType>(3), SortByType::opened);
    // allCases<HotCorner>() starts with topLeft and ends with off, whose raw value is 4 according
    // to the check above.
    const auto corners = allCases<HotCorner>();
    EXPECT_EQ(corners.front(), HotCorner::topLeft);
    EXPECT_EQ(corners.back(), HotCorner::off);
}

TEST(SettingsEnums, TitlesReadAsTheyAreShown)
{
    EXPECT_EQ(title(BrowsingStyleType::scroll), "Scroll");
    EXPECT_EQ(title(ShowOnType::cursor), "Cursor Screen");
    EXPECT_EQ(title(ReturnToHome::after1Min), "After 1 minute");
    EXPECT_EQ(title(TrackpadType::four), "Pinch with 4 or 5 fingers");
    EXPECT_EQ(title(TrackpadType::five), "Pinch with 5 fingers");
    EXPECT_EQ(title(BackgroundType::glassEffect), "Glass Effect");
    EXPECT_EQ(title(SortByType::opened), "Date Last Opened");
    EXPECT_EQ(title(HotCorner::bottomLeft), "Bottom Left");

    // The text for a sort order depends on the sort key: custom and name use arrows, while added
    // and opened use words.
    const struct {
        SortByType key;
        const char* ascending;
        const char* descending;
    } orders[] = {
        {SortByType::custom, "A \u2192 Z", "Z \u2192 A"},
        {SortByType::name, "A \u2192 Z", "Z \u2192 A"},
        {SortByType::added, "Oldest First", "Newest First"},
        {SortByType::opened, "Least Recent", "Most Recent"},
    };
    for (const auto& order : orders) {
        EXPECT_EQ(title(SortOrderType::ascending, order.key), QString::fromUtf8(order.ascending));
        EXPECT_EQ(title(SortOrderType::descending, order.key), QString::fromUtf8(order.descending));
    }
    // Index 2 of the name title is U+2192, the arrow character itself, not an ASCII "->".
    EXPECT_EQ(title(SortOrderType::ascending, SortByType::name).at(2), QChar(0x2192));
}

TEST(SettingsEnums, ReturnToHomeSeconds)
{
    // always and never both map to 0 seconds, so seconds() alone cannot tell them apart.
    const std::pair<ReturnToHome, int> table[] = {
        {ReturnToHome::always, 0}, {ReturnToHome::never, 0}, {ReturnToHome::after5Sec, 5},
        {ReturnToHome::after15Sec, 15}, {ReturnToHome::after30Sec, 30}, {ReturnToHome::after1Min, 60},
        {ReturnToHome::after5Min, 300},
    };
    for (const auto& [value, secs] : table) {
        EXPECT_EQ(seconds(value), secs);
    }
}

TEST(IconAppearanceRule, LightOrDarkTruthTable)
{
    // An absent theme and unknown names, including the literal string nil, give light. Names
    // ending in Light or Dark decide the suffix whatever the mode. Automatic names follow the
    // mode: light when lightMode is true, dark when it is false.
    const struct {
        std::optional<QString> theme;
        bool lightMode;
        AppIconSuffix expected;
    } table[] = {
        {std::nullopt, false, AppIconSuffix::light}, // never chose a theme: light even in dark mode
        {std::nullopt, true, AppIconSuffix::light},
        {QStringLiteral("ClearLight"), false, AppIconSuffix::light},
        {QStringLiteral("TintedLight"), false, AppIconSuffix::light},
        {QStringLiteral("RegularDark"), true, AppIconSuffix::dark},
        {QStringLiteral("ClearDark"), true, AppIconSuffix::dark},
        {QStringLiteral("TintedDark"), true, AppIconSuffix::dark},
        {QStringLiteral("ClearAutomatic"), true, AppIconSuffix::light},
        {QStringLiteral("ClearAutomatic"), false, AppIconSuffix::dark},
        {QStringLiteral("RegularAutomatic"), false, AppIconSuffix::dark},
        {QStringLiteral("SomethingNew"), true, AppIconSuffix::light},
        {QStringLiteral("nil"), false, AppIconSuffix::light},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.theme.value_or("<absent>").toStdString());
        EXPECT_EQ(resolveIconSuffix(row.lightMode, row.theme), row.expected);
    }
    // Raw suffix text is matched case-sensitively: "Dark" is accepted, "dark" is not.
    EXPECT_EQ(rawValue(AppIconSuffix::dark), "Dark");
    EXPECT_FALSE(appIconSuffixFromRaw(QStringLiteral("dark")));
    EXPECT_FALSE(appIconTypeFromRaw(5));
    EXPECT_EQ(appIconTypeFromRaw(4), AppIconType::rocket);
}

TEST(NotificationChannel, PostsFromAWorkerArriveOnTheMainThread)
{
    QObject context;
    std::vector<std::pair<QString, bool>> seen;
    std::optional<PreferenceModule> module;
    // An empty name observes every notification. The observer records each name and whether it ran
    // on the application's main thread, and keeps the module carried by preferencesChanged.
    auto token = NotificationChannel::center().addObserver({}, &context, [&](const platform::Notification& n) {
        seen.emplace_back(n.name, QThread::currentThread() == QCoreApplication::instance()->thread());
        if (n.name == NotificationChannel::preferencesChanged) {
            module = NotificationChannel::module(n);
        }
    });
    // Because this post comes from a worker thread, delivery is queued to the main thread instead
    // of running on the worker.
    std::thread worker([] {
        NotificationChannel::center().post(NotificationChannel::refreshPendingIcon, {},
                                           {{NotificationChannel::delayKey, 0.5}});
    });
    worker.join();
    EXPECT_TRUE(seen.empty()); // not delivered on the worker
    // drainMainQueue runs the queued delivery, so seen has exactly one entry only after this call.
    ambrix::test::drainMainQueue();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, NotificationChannel::refreshPendingIcon);
    EXPECT_TRUE(seen[0].second);

    // A post from the main thread reaches the observer before post returns, with no draining.
    NotificationChannel::postPreferencesChanged(PreferenceModule::background);
    EXPECT_EQ(module, PreferenceModule::background);

    // A notification whose object is not a module carries none.
    NotificationChannel::center().post(NotificationChannel::preferencesChanged, QVariant(5));
    // Object 5 is not a PreferenceModule, so module() gives an empty optional, overwriting the
    // background value stored above.
    EXPECT_FALSE(module.has_value());

    NotificationChannel::center().removeObserver(token);
    NotificationChannel::center().post(NotificationChannel::scanApp);
    // After removeObserver the scanApp post is not recorded, so seen keeps three entries: one
    // refresh and two preferencesChanged.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(NotificationChannel, ABackupRestoreCarriesItsSettingsAndDeadObserversAreSkipped)
{
    std::optional<SettingDTO> received;
    auto context = std::make_unique<QObject>();
    int deadCalls = 0;
    NotificationChannel::center().addObserver(NotificationChannel::preferencesChanged, context.get(),
                                              [&](const platform::Notification&) { ++deadCalls; });
    // Destroying the context leaves its observer registered but dead. deadCalls staying 0 below
    // shows that such observers are skipped when a post is delivered.
    context.reset();
    QObject live;
    NotificationChannel::center().addObserver(NotificationChannel::preferencesChanged, &live,
                                              [&](const platform::Notification& n) { received = NotificationChannel::setting(n); });
    // The SettingDTO travels with the notification, and setting() reads back a value equal to what
    // was posted.
    NotificationChannel::postBackupRestored(SettingDTO{8, 6, BrowsingStyleType::scroll});
    EXPECT_EQ(deadCalls, 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, (SettingDTO{8, 6, BrowsingStyleType::scroll}));
    // Raw 9 is the last accepted module, hiddenAppsSearch; 10 is rejected.
    EXPECT_EQ(preferenceModuleFromRaw(9), PreferenceModule::hiddenAppsSearch);
    EXPECT_FALSE(preferenceModuleFromRaw(10));
}
