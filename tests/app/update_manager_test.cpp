/*
 * Tests the update manager against a fake updater, and tests the feed-based updater against
 * scripted inputs. The fixture builds an UpdateManager whose environment sends every side effect
 * into recorded logs, so tests can check the order of calls: updater calls, closing the
 * preferences and window lifts. Manager tests stand in for the updater by calling the manager's
 * delegate callbacks directly. Feed updater tests cover address parsing, feed evaluation, the
 * check lifecycle seen through canCheckForUpdates, error logging and the modal alert. Scheduled
 * work runs only when a test drains the main queue or advances the manual clock.
 */
#include "FakeUpdater.h"

#include "app/UpdateManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/log/PlatformLog.h"
#include "platform/system/FeedTransport.h"
#include "platform/system/FeedUpdater.h"
#include "support/FakeLauncherWindow.h"
#include "support/TestDefaults.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace ambrix;
using platform::FeedUpdater;
using platform::UpdateChoice;
using platform::UpdateItem;
using CallLog = std::vector<std::string>;

namespace {

// Each test gets a fresh call log, a fresh set of defaults and a fresh fake launcher.
class UpdateManagerTest : public ::testing::Test {
protected:
    // The fake updater writes into the same log as the closePreferences hook, so one sequence
    // shows the order between them. Construction already logs "updater.start", which is why
    // several tests clear the log first.
    std::unique_ptr<UpdateManager> makeManager(bool startSucceeds = true)
    {
        auto updater = std::make_unique<test::FakeUpdater>(log, startSucceeds);
        // The raw pointer must be taken before the unique_ptr is moved into the environment,
        // because the moved-from pointer is empty. It stays valid only while the returned manager
        // lives.
        fake = updater.get();
        UpdateManager::Environment e;
        e.updater = std::move(updater);
        e.defaults = defaults.get();
        // The manager reaches the launcher through a reference to the fixture member. This works
        // because fixture members outlive any manager created inside a test body.
        e.launcher = [this]() -> LauncherWindow& { return launcher; };
        e.closePreferences = [this] { log.push_back("preferences.close"); };
        e.setWindowLevel = [this](QWidget* window, int level) {
            // Each lift is stamped with the current clock time so the raise tests can check the
            // retry schedule against the manual clock.
            lifts.push_back({window, level, platform::Clock::current().now()});
        };
        return std::make_unique<UpdateManager>(std::move(e));
    }

    // One window-level change that the manager requested, together with when it was requested.
    struct Lift {
        QWidget* window;
        int level;
        double time;
    };

    CallLog log;
    // Skipped build versions are stored here under UpdateManager::skippedVersionKey.
    std::unique_ptr<platform::UserDefaults> defaults = test::makeTestDefaults("updates");
    test::FakeLauncherWindow launcher;
    // Replaced on each makeManager call, and not owned by the fixture.
    test::FakeUpdater* fake = nullptr;
    std::vector<Lift> lifts;
};

} // namespace

// A successful start turns both automatic switches off. canCheckForUpdates follows the fake's flag
// on every call rather than reading a cached copy.
TEST_F(UpdateManagerTest, StartingSwitchesAutomaticChecksOffAndMirrorsWhetherACheckCanStart)
{
    auto manager = makeManager();
    EXPECT_FALSE(fake->automaticChecks);
    EXPECT_FALSE(fake->automaticDownloads);
    EXPECT_TRUE(manager->canCheckForUpdates());
    EXPECT_EQ(manager->newVersion(), NewVersion::none());

    fake->setCanCheck(false);
    EXPECT_FALSE(manager->canCheckForUpdates());
    fake->setCanCheck(true);
    EXPECT_TRUE(manager->canCheckForUpdates());
}

// When start fails, nothing beyond the start call reaches the updater, and both switches keep
// their true defaults.
TEST_F(UpdateManagerTest, AFailedStartIsSilentAndLeavesTheAutomaticSwitchesAlone)
{
    auto manager = makeManager(false);
    EXPECT_EQ(log, (CallLog{"updater.start"}));
    EXPECT_TRUE(fake->automaticChecks);
    EXPECT_TRUE(fake->automaticDownloads);
}

TEST_F(UpdateManagerTest, ASkippedVersionIsNotAnnouncedAgainButALaterOneIs)
{
    auto manager = makeManager();
    UpdaterDelegate& delegate = manager->delegate();
    // An UpdateItem holds the build version first and the display version second. newVersion
    // reports the display version.
    const UpdateItem skipped{QStringLiteral("150"), QStringLiteral("1.5")};

    delegate.didFindValidUpdate(skipped);
    EXPECT_EQ(manager->newVersion(), (NewVersion{true, QStringLiteral("1.5")}));

    // Skipping stores the build version both in memory and in the defaults, and clears the current
    // announcement.
    delegate.userDidMakeChoice(UpdateChoice::skip, skipped);
    EXPECT_EQ(manager->newVersion(), NewVersion::none());
    EXPECT_EQ(manager->skippedBuildVersion(), QStringLiteral("150"));
    EXPECT_EQ(defaults->stringValue(UpdateManager::skippedVersionKey, QString()), QStringLiteral("150"));

    // The same build is found again and stays unannounced.
    delegate.didFindValidUpdate(skipped);
    EXPECT_EQ(manager->newVersion(), NewVersion::none());
    // The comparison is on the build version, not on what the user reads.
    delegate.didFindValidUpdate({QStringLiteral("1.5"), QStringLiteral("150")});
    // Build "1.5" differs from the skipped "150", so it is announced with its display string
    // "150".
    EXPECT_EQ(manager->newVersion(), (NewVersion{true, QStringLiteral("150")}));

    // A different build is announced even though a skip is stored.
    delegate.didFindValidUpdate({QStringLiteral("151"), QStringLiteral("1.5.1")});
    EXPECT_EQ(manager->newVersion(), (NewVersion{true, QStringLiteral("1.5.1")}));
}

TEST_F(UpdateManagerTest, OnlyASkipChoiceChangesAnything)
{
    auto manager = makeManager();
    const UpdateItem item{QStringLiteral("150"), QStringLiteral("1.5")};
    manager->delegate().didFindValidUpdate(item);
    // Neither install nor dismiss clears the announcement or records a skipped build.
    for (const UpdateChoice choice : {UpdateChoice::install, UpdateChoice::dismiss}) {
        manager->delegate().userDidMakeChoice(choice, item);
        EXPECT_EQ(manager->newVersion(), (NewVersion{true, QStringLiteral("1.5")}));
        EXPECT_EQ(manager->skippedBuildVersion(), QString());
    }
}

TEST_F(UpdateManagerTest, ACheckThatFindsNothingClearsTheAnnouncementButAFailedOneDoesNot)
{
    auto manager = makeManager();
    manager->delegate().didFindValidUpdate({QStringLiteral("151"), QStringLiteral("1.5.1")});
    // An aborted check keeps the last announcement. Only a completed check that finds nothing
    // clears it.
    manager->delegate().didAbortWithError(QStringLiteral("offline"));
    EXPECT_TRUE(manager->newVersion().available);
    manager->delegate().didNotFindUpdate();
    EXPECT_EQ(manager->newVersion(), NewVersion::none());
}

TEST_F(UpdateManagerTest, TheSilentCheckAsksForInformationOnly)
{
    auto manager = makeManager();
    manager->checkForUpdateInformation();
    // The log is not cleared here, so the start call comes first.
    EXPECT_EQ(log, (CallLog{"updater.start", "updater.checkInformation"}));
}

TEST_F(UpdateManagerTest, AUserCheckWithTheLauncherVisibleRunsOnlyAfterTheLauncherHasGone)
{
    auto manager = makeManager();
    launcher.visible = true;
    // Drops the construction-time "updater.start" so only the check's own calls are compared.
    log.clear();

    manager->checkForUpdates();
    // The manager asks the launcher to dismiss and does nothing else until the launcher reports
    // that hiding has ended.
    EXPECT_EQ(launcher.calls, (CallLog{"dismiss"}));
    EXPECT_TRUE(log.empty());

    launcher.endHide();
    // Once hiding ends, the preferences close before the interface check starts.
    EXPECT_EQ(log, (CallLog{"preferences.close", "updater.checkWithInterface"}));
}

TEST_F(UpdateManagerTest, AUserCheckWithTheLauncherHiddenClosesThePreferencesAndStartsAtOnce)
{
    auto manager = makeManager();
    log.clear();
    manager->checkForUpdates();
    EXPECT_EQ(log, (CallLog{"preferences.close", "updater.checkWithInterface"}));
}

TEST_F(UpdateManagerTest, AUserCheckWhileTheSilentCheckIsOutWaitsForItAndThenShowsAResult)
{
    auto manager = makeManager();
    manager->checkForUpdateInformation();
    // While the fake cannot check, the silent check counts as still in flight.
    fake->setCanCheck(false); // the silent check is out
    log.clear();

    manager->checkForUpdates();
    // Each request closes the preferences at once, but the check itself is deferred. The second
    // request joins the waiting one instead of queueing another.
    manager->checkForUpdates(); // asked twice, checked once
    EXPECT_TRUE(manager->isUserCheckWaiting());
    EXPECT_EQ(log, (CallLog{"preferences.close", "preferences.close"}));

    // The silent check ends and reports; the user's check starts in the next turn.
    fake->setCanCheck(true);
    manager->delegate().didNotFindUpdate();
    // The waiting check does not run inside the didNotFindUpdate callback itself. It runs only
    // after the main queue is drained.
    EXPECT_EQ(log.size(), 2u);
    test::drainMainQueue();
    EXPECT_EQ(log, (CallLog{"preferences.close", "preferences.close", "updater.checkWithInterface"}));
    EXPECT_FALSE(manager->isUserCheckWaiting());
    // Advancing the clock shows that no later retry starts a second interface check.
    test::advance(1.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "updater.checkWithInterface"), 1);
}

TEST_F(UpdateManagerTest, RaisingLiftsTheUpdaterWindowsFiveTimesOnTheRetrySchedule)
{
    auto manager = makeManager();
    QWidget updaterWindow;
    // Only visible top-level windows carrying the updater marker are lifted. Here, the unmarked
    // window and the hidden marked window are both passed over.
    updaterWindow.setProperty(platform::Updater::windowMarker, true);
    updaterWindow.show();
    QWidget otherWindow;
    otherWindow.show();
    QWidget hiddenUpdaterWindow;
    hiddenUpdaterWindow.setProperty(platform::Updater::windowMarker, true);

    const double start = test::manualClock().now();
    manager->delegate().raiseUpdateWindows(false);
    // Even the first attempt is scheduled rather than run synchronously, so nothing is lifted
    // before the clock advances.
    EXPECT_TRUE(lifts.empty());
    test::advance(2.0);

    // The gaps between attempts double: 0.05, 0.1, 0.2, then 0.4 seconds after the first, at level
    // 1001 each time.
    const std::vector<double> expected = {0, 0.05, 0.15, 0.35, 0.75};
    ASSERT_EQ(lifts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lifts[i].window, &updaterWindow);
        EXPECT_EQ(lifts[i].level, 1001);
        EXPECT_NEAR(lifts[i].time - start, expected[i], 1e-6) << "attempt " << i;
    }
}

TEST_F(UpdateManagerTest, TheModalWindowIsLiftedOnlyWhenAsked)
{
    auto manager = makeManager();
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);

    // No marked windows exist, so a false flag lifts nothing. A true flag lifts the active modal
    // widget once, synchronously.
    manager->delegate().liftUpdateWindows(false);
    EXPECT_TRUE(lifts.empty());
    manager->delegate().liftUpdateWindows(true);
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_EQ(lifts[0].window, &modal);
    EXPECT_EQ(lifts[0].level, 1001);
}

TEST_F(UpdateManagerTest, TheUpdaterAlertsRaiseWithTheirModalFlag)
{
    auto manager = makeManager();
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();

    // Preparing to show an update lifts nothing here, because the only window is an unmarked
    // modal.
    manager->delegate().willHandleShowingUpdate();
    test::advance(1.0);
    EXPECT_TRUE(lifts.empty());
    // Announcing a modal alert lifts the active modal window on the same five-attempt schedule.
    manager->delegate().willShowModalAlert();
    test::advance(1.0);
    EXPECT_EQ(lifts.size(), 5u);
    lifts.clear();
    // After the alert is shown, no further lifts are scheduled.
    manager->delegate().didShowModalAlert();
    test::advance(1.0);
    EXPECT_TRUE(lifts.empty());
}

TEST(NewVersionValue, CodesWithItsTwoKeys)
{
    const NewVersion value{true, QStringLiteral("1.5.1")};
    const QJsonObject json = value.toJson();
    EXPECT_EQ(json.value(QStringLiteral("available")).toBool(), true);
    EXPECT_EQ(json.value(QStringLiteral("version")).toString(), QStringLiteral("1.5.1"));
    EXPECT_EQ(NewVersion::fromJson(json), value);
    // An object without "version", whose "available" is a number, does not decode.
    EXPECT_EQ(NewVersion::fromJson({{QStringLiteral("available"), 1}}), std::nullopt);
}

// the feed updater

namespace {

// Records each callback as a short string, in call order, so tests can compare the whole sequence.
struct RecordingCallbacks final : platform::UpdaterCallbacks {
    void didFindValidUpdate(const UpdateItem& item) override
    {
        events.push_back("found:" + item.versionString.toStdString());
    }
    void didNotFindUpdate() override { events.push_back("notFound"); }
    void userDidMakeChoice(UpdateChoice, const UpdateItem&) override { events.push_back("choice"); }
    void willShowModalAlert() override { events.push_back("willShowModal"); }
    void didShowModalAlert() override { events.push_back("didShowModal"); }
    void willHandleShowingUpdate() override { events.push_back("willShowUpdate"); }
    void didAbortWithError(const QString&) override { events.push_back("error"); }
    CallLog events;
};

// The feed address is read through a lambda on each use. The running build is "150". Any attempt
// to open a download fails the test.
FeedUpdater::Options feedOptions(const QString& address)
{
    FeedUpdater::Options options;
    options.feedAddress = [address] { return address; };
    options.currentVersion = QStringLiteral("150");
    options.openDownload = [](const QUrl&) { ADD_FAILURE() << "nothing may be opened"; };
    return options;
}

// Collects the visible top-level windows carrying the updater marker, matching what the manager
// would lift.
QList<QWidget*> updaterWindows()
{
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->property(platform::Updater::windowMarker).toBool()) {
            found.append(window);
        }
    }
    return found;
}

} // namespace

TEST(FeedUpdaterAddress, OnlyHttpsAddressesAreAccepted)
{
    struct Case {
        const char* address;
        bool accepted;
        bool error;
    };
    // Empty or blank input means no feed, with no error. Surrounding spaces are trimmed. Any
    // scheme other than https, including an upper-case http, is an error. So are an https address
    // with no host and an address with no scheme.
    const Case cases[] = {
        {"", false, false},
        {"   ", false, false},
        {"https://updates.veltrano.example/ambrix/feed.json", true, false},
        {"  https://updates.veltrano.example/feed.json  ", true, false},
        {"http://updates.veltrano.example/feed.json", false, true},
        {"HTTP://updates.veltrano.example/feed.json", false, true},
        {"file:///etc/passwd", false, true},
        {"ftp://updates.veltrano.example/feed.json", false, true},
        {"https://", false, true},
        {"updates.veltrano.example/feed.json", false, true},
    };
    for (const Case& c : cases) {
        const auto address = FeedUpdater::parseFeedAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(address.url.has_value(), c.accepted) << c.address;
        EXPECT_EQ(!address.error.isEmpty(), c.error) << c.address;
    }
}

TEST(FeedUpdaterFeed, ComparesTheOfferedBuildWithTheRunningOne)
{
    using Kind = FeedUpdater::FeedResult::Kind;
    struct Case {
        const char* body;
        const char* running;
        Kind kind;
    };
    // A build is found only when it is newer than the running one, compared by numeric parts, so
    // "1.10" beats "1.9". Each of the following makes the feed invalid: a download URL that is not
    // https, a non-numeric or non-string build, a missing or empty display version, a JSON array,
    // or text that is not JSON.
    const Case cases[] = {
        {R"({"version":"151","displayVersion":"1.5.1","url":"https://dl.veltrano.example/a.tar.gz"})", "150", Kind::found},
        {R"({"version":"150","displayVersion":"1.5","url":"https://dl.veltrano.example/a.tar.gz"})", "150", Kind::upToDate},
        {R"({"version":"149","displayVersion":"1.4.9","url":"https://dl.veltrano.example/a.tar.gz"})", "150", Kind::upToDate},
        {R"({"version":"1.10","displayVersion":"1.10","url":"https://dl.veltrano.example/a.tar.gz"})", "1.9", Kind::found},
        {R"({"version":"151","displayVersion":"1.5.1","url":"http://dl.veltrano.example/a.tar.gz"})", "150", Kind::invalid},
        {R"({"version":"151b","displayVersion":"1.5.1","url":"https://dl.veltrano.example/a"})", "150", Kind::invalid},
        {R"({"version":151,"displayVersion":"1.5.1","url":"https://dl.veltrano.example/a"})", "150", Kind::invalid},
        {R"({"version":"151","displayVersion":"","url":"https://dl.veltrano.example/a"})", "150", Kind::invalid},
        {R"({"version":"151","url":"https://dl.veltrano.example/a"})", "150", Kind::invalid},
        {R"(["151"])", "150", Kind::invalid},
        {"not json", "150", Kind::invalid},
    };
    for (const Case& c : cases) {
        const auto result = FeedUpdater::evaluateFeed(QByteArray(c.body), QString::fromLatin1(c.running));
        EXPECT_EQ(result.kind, c.kind) << c.body;
    }
    // A found result carries the build and display versions as an item, plus the download URL.
    const auto found = FeedUpdater::evaluateFeed(QByteArray(cases[0].body), QStringLiteral("150"));
    EXPECT_EQ(found.item, (UpdateItem{QStringLiteral("151"), QStringLiteral("1.5.1")}));
    EXPECT_EQ(found.downloadUrl, QUrl(QStringLiteral("https://dl.veltrano.example/a.tar.gz")));

    // Padding an otherwise valid feed past maximumFeedSize makes the whole body invalid.
    QByteArray oversized = R"({"version":"151","displayVersion":"1.5.1","url":"https://dl.veltrano.example/a","pad":")";
    oversized += QByteArray(FeedUpdater::maximumFeedSize, 'x') + "\"}";
    EXPECT_EQ(FeedUpdater::evaluateFeed(oversized, QStringLiteral("150")).kind, Kind::invalid);
}

TEST(FeedUpdaterChecks, WithoutAFeedNothingIsFound)
{
    FeedUpdater updater(feedOptions(QString()));
    RecordingCallbacks callbacks;
    updater.setCallbacks(&callbacks);
    ASSERT_TRUE(updater.start());
    ASSERT_TRUE(updater.canCheckForUpdates());

    // A check in flight blocks further checks until its result arrives. Even without a feed, the
    // result is delivered only once the main queue is drained.
    updater.checkForUpdateInformation();
    EXPECT_FALSE(updater.canCheckForUpdates());
    test::drainMainQueue();
    EXPECT_EQ(callbacks.events, (CallLog{"notFound"}));
    EXPECT_TRUE(updater.canCheckForUpdates());
    // A silent check opens no window.
    EXPECT_TRUE(updaterWindows().isEmpty());
}

TEST(FeedUpdaterChecks, AnHttpFeedIsRefusedWithoutCountingAsNothingFound)
{
    FeedUpdater updater(feedOptions(QStringLiteral("http://updates.veltrano.example/feed.json")));
    RecordingCallbacks callbacks;
    updater.setCallbacks(&callbacks);
    ASSERT_TRUE(updater.start());

    updater.checkForUpdateInformation();
    test::drainMainQueue();
    // An http feed is reported as an error rather than as "nothing found", and a new check can
    // start afterwards.
    EXPECT_EQ(callbacks.events, (CallLog{"error"}));
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST(FeedUpdaterChecks, WithoutTheNetworkModuleAnHttpsCheckCannotReachTheFeed)
{
    // Every report as its error text, or "-" for any other event.
    struct ErrorCallbacks final : platform::UpdaterCallbacks {
        void didFindValidUpdate(const UpdateItem&) override { errors.push_back(QStringLiteral("-")); }
        void didNotFindUpdate() override { errors.push_back(QStringLiteral("-")); }
        void userDidMakeChoice(UpdateChoice, const UpdateItem&) override { errors.push_back(QStringLiteral("-")); }
        void willShowModalAlert() override { errors.push_back(QStringLiteral("-")); }
        void didShowModalAlert() override { errors.push_back(QStringLiteral("-")); }
        void willHandleShowingUpdate() override { errors.push_back(QStringLiteral("-")); }
        void didAbortWithError(const QString& message) override { errors.push_back(message); }
        QStringList errors;
    };
    QStringList logged;
    // The handler captures a local by reference, so it is reset before the test ends. Otherwise
    // later logging would write into a dead list.
    platform::setPlatformLogHandler(
        [&logged](platform::PlatformLogLevel, const QString& message) { logged.push_back(message); });
    FeedUpdater::Options options = feedOptions(QStringLiteral("https://updates.veltrano.example/feed.json"));
    // The module path lies inside a fresh temporary directory, so no such file exists.
    options.transportModule = test::makeTempDir(QStringLiteral("no-module")) + QStringLiteral("/ambrix-network.so");
    FeedUpdater updater(options);
    ErrorCallbacks callbacks;
    updater.setCallbacks(&callbacks);
    ASSERT_TRUE(updater.start());

    for (int check = 0; check < 2; ++check) {
        updater.checkForUpdateInformation();
        EXPECT_FALSE(updater.canCheckForUpdates());
        // The error arrives asynchronously, never during the call that starts the check.
        EXPECT_TRUE(callbacks.errors.isEmpty());
        test::drainMainQueue();
        // The only report is an error with the generic text, and no other callback is made.
        EXPECT_EQ(callbacks.errors.join(QLatin1Char('|')).toStdString(), "The update feed could not be reached.");
        EXPECT_TRUE(updater.canCheckForUpdates());
        callbacks.errors.clear();
    }
    platform::setPlatformLogHandler({});
    // Across both failed checks, the missing module is logged once, naming its path.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().contains(options.transportModule)) << logged.front().toStdString();
}

// A transport whose requests the test ends by hand.
class ScriptedTransport final : public platform::FeedTransport {
public:
    // Any FeedRequest handed out forwards its abort to the owning transport as a cancellation
    // reply.
    class Request final : public platform::FeedRequest {
    public:
        explicit Request(ScriptedTransport& owner) : owner_(owner) {}
        // As the network does: an aborted request reports that it was cancelled.
        void abort() override { owner_.answer({QByteArray(), QStringLiteral("Operation canceled")}); }

    private:
        ScriptedTransport& owner_;
    };

    // Ignores the address and the numeric limit. It keeps only the completion, which replaces any
    // earlier pending one.
    std::unique_ptr<platform::FeedRequest> get(const QUrl&, qint64, Completion completion) override
    {
        pending = std::move(completion);
        return std::make_unique<Request>(*this);
    }

    void answer(const platform::FeedResponse& response)
    {
        // The completion is cleared before it runs, so a reply or abort made from inside it finds
        // nothing pending. Each request is therefore answered at most once.
        if (auto done = std::exchange(pending, nullptr)) {
            done(response);
        }
    }

    Completion pending;
};

// The alert keeps one text for every failure; the log says why the feed could not be reached,
// naming the feed's host but never its path or query (which may carry a key).
TEST(FeedUpdaterChecks, AFailedRequestLogsTheNetworksReasonWithTheHostOnly)
{
    // The query holds a key that must never reach the log, and the path must be left out as well.
    const QString feed = QStringLiteral("https://updates.veltrano.example/ambrix/feed.json?channel=beta&key=s3cret");
    const struct {
        const char* name;
        QString networkError; // empty: no answer until the timeout
        const char* logged;
    } cases[] = {
        {"a certificate the system does not trust",
         QStringLiteral("SSL handshake failed: The issuer certificate of a locally looked up certificate could not be found"),
         "The update feed at updates.veltrano.example could not be reached: SSL handshake failed: The issuer "
         "certificate of a locally looked up certificate could not be found"},
        {"a refused connection", QStringLiteral("Connection refused"),
         "The update feed at updates.veltrano.example could not be reached: Connection refused"},
        {"a reply that quotes the address",
         QStringLiteral("Error transferring %1 - server replied: Forbidden").arg(feed),
         "The update feed at updates.veltrano.example could not be reached: Error transferring "
         "updates.veltrano.example - server replied: Forbidden"},
        {"a redirect elsewhere, with credentials",
         QStringLiteral("Error transferring https://al:pw@mirror.veltrano.example/x?t=1 - server replied: Not Found"),
         "The update feed at updates.veltrano.example could not be reached: Error transferring "
         "mirror.veltrano.example - server replied: Not Found"},
        {"no answer", QString(),
         "The update feed at updates.veltrano.example could not be reached: no answer within 30 s"},
    };
    for (const auto& c : cases) {
        QStringList logged;
        platform::setPlatformLogHandler(
            [&logged](platform::PlatformLogLevel, const QString& message) { logged.push_back(message); });
        ScriptedTransport transport;
        FeedUpdater::Options options = feedOptions(feed);
        options.transport = &transport;
        FeedUpdater updater(options);
        RecordingCallbacks callbacks;
        updater.setCallbacks(&callbacks);
        ASSERT_TRUE(updater.start());

        updater.checkForUpdateInformation();
        // The request is issued synchronously when the check starts.
        ASSERT_TRUE(transport.pending) << c.name;
        if (c.networkError.isEmpty()) {
            test::advance(FeedUpdater::checkTimeout);
        } else {
            transport.answer({QByteArray(), c.networkError});
        }
        test::drainMainQueue();
        // The handler is reset before any ASSERT can return early, because the captured list dies
        // at the end of each iteration.
        platform::setPlatformLogHandler({});
        EXPECT_EQ(callbacks.events, (CallLog{"error"})) << c.name;
        ASSERT_EQ(logged.size(), 1) << c.name;
        EXPECT_EQ(logged.front().toStdString(), c.logged) << c.name;
        EXPECT_FALSE(logged.front().contains(QStringLiteral("s3cret")));
        // The redaction must drop both the key and the path, even when the network's message
        // quotes a full URL.
        EXPECT_FALSE(logged.front().contains(QStringLiteral("feed.json")));
    }
}

// The user's check ends in one marked modal alert that tells what was checked: "up to date" only
// after a feed said so, and without a feed, which setting to set and in which file.
TEST(FeedUpdaterChecks, TheInterfaceCheckShowsAMarkedModalAlertOfWhatWasChecked)
{
    const QString settingsFile = QStringLiteral("/home/user/.config/Ambrix/Preferences/app.veltrano.Ambrix.plist");
    const struct {
        const char* name;
        QString feed; // empty: none set
        const char* title;
        QStringList inText;
    } cases[] = {
        {"no feed set", QString(), "No update feed is set",
         {QStringLiteral("\"UpdateFeedURL\""), settingsFile}},
        {"a feed with nothing newer", QStringLiteral("https://updates.veltrano.example/feed.json"),
         "You're up to date!", {QStringLiteral("newest version")}},
    };
    for (const auto& c : cases) {
        ScriptedTransport transport;
        FeedUpdater::Options options = feedOptions(c.feed);
        // The settings file is passed in so the no-feed alert can name it.
        options.settingsFile = settingsFile;
        options.transport = &transport;
        FeedUpdater updater(options);
        RecordingCallbacks callbacks;
        updater.setCallbacks(&callbacks);
        ASSERT_TRUE(updater.start());

        updater.checkForUpdates();
        // Without a feed no request is pending, so this reply is dropped. With a feed, the reply
        // offers the running build.
        transport.answer({R"({"version":"150","displayVersion":"1.5","url":"https://dl.veltrano.example/a"})", QString()});
        test::drainMainQueue();
        // The interface check reports its result first, and then brackets the alert it shows with
        // the modal callbacks.
        EXPECT_EQ(callbacks.events, (CallLog{"notFound", "willShowModal", "didShowModal"})) << c.name;
        const QList<QWidget*> windows = updaterWindows();
        ASSERT_EQ(windows.size(), 1) << c.name;
        // The shown alert is a marked window and also the active modal widget, so the manager's
        // raise and lift logic would reach it.
        EXPECT_EQ(QApplication::activeModalWidget(), windows.front()) << c.name;
        const auto* alert = qobject_cast<QMessageBox*>(windows.front());
        ASSERT_TRUE(alert) << c.name;
        EXPECT_EQ(alert->icon(), QMessageBox::Information) << c.name;
        EXPECT_EQ(alert->windowTitle().toStdString(), c.title) << c.name;
        for (const QString& part : c.inText) {
            EXPECT_TRUE(alert->text().contains(part)) << c.name << ": " << alert->text().toStdString();
        }
        // Closing the alert leaves no marked window behind once the queue is drained.
        windows.front()->close();
        test::drainMainQueue();
        EXPECT_TRUE(updaterWindows().isEmpty()) << c.name;
    }
}

TEST(FeedUpdaterChecks, AnUpdaterWithoutAVersionToCompareDoesNotStart)
{
    FeedUpdater::Options options = feedOptions(QString());
    // A running version that cannot be compared makes start fail, and checking stays disabled.
    options.currentVersion = QStringLiteral("unknown");
    FeedUpdater updater(options);
    EXPECT_FALSE(updater.start());
    EXPECT_FALSE(updater.canCheckForUpdates());
}

TEST_F(UpdateManagerTest, AFeedlessSilentCheckClearsAnEarlierAnnouncement)
{
    UpdateManager::Environment e;
    // Uses the real feed updater without a feed, whose silent check reports nothing found.
    e.updater = std::make_unique<FeedUpdater>(feedOptions(QString()));
    e.defaults = defaults.get();
    e.launcher = [this]() -> LauncherWindow& { return launcher; };
    e.closePreferences = [] {};
    e.setWindowLevel = [](QWidget*, int) {};
    UpdateManager manager(std::move(e));
    manager.setNewVersion({true, QStringLiteral("9.9")});

    manager.checkForUpdateInformation();
    test::drainMainQueue();
    // That report clears an announcement that was set directly beforehand.
    EXPECT_EQ(manager.newVersion(), NewVersion::none());
}
