#pragma once

#include "catalog/LaunchpadDisplayUpdate.h"
#include "grid/LaunchpadContentDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/NotificationCenter.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace ambrix {

namespace platform {
class Appearance;
}

class AppState;
class LaunchpadContentView;
class LaunchpadDataManager;
class UpdateManager;

// The hub of the launcher: it hosts the grid in the panel, hands every update of the display
// model to it, and decides what happens when the launcher is shown or hidden — the return to
// the first page after a hidden period, the keyboard focus, the update dot, a silent update
// check and a refresh of placeholder icons 2 s after a show, a full rescan 2 s after a hide.
// It is also where the private notifications "PreferencesChanged", "ScanApp" and
// "RefreshPendingIcon" take effect, and it reloads every icon when the appearance changes.
//
// Its view is loaded when it is made: the observers and the first scan start then, whether the
// launcher is shown or not. Main thread only.
class LaunchpadViewController : public QObject, public LaunchpadContentDelegate {
    Q_OBJECT

public:
    // What the controller works with. Members left empty are the application's own.
    struct Environment {
        LaunchpadDataManager* dataManager = nullptr; // LaunchpadDataManager::shared()
        AppState* state = nullptr;     // AppState::shared()
        platform::NotificationCenter* center = nullptr; // NotificationChannel::center()
        platform::Appearance* appearance = nullptr;     // platform::Appearance::current()
        // Asked for at the first show, not before.
        std::function<UpdateManager&()> updates; // UpdateManager::shared()
        // Drops the placeholder icons from the icon cache and returns their application URLs.
        std::function<QList<QUrl>()> evictUnsupportedIcons; // AppIconRepository::shared()
        std::function<void()> clearIconMemoryCache;         // AppIconRepository::shared()
        // Makes the grid inside the given root view.
        std::function<LaunchpadContentView*(QWidget* root)> makeContentView;
        // What the grid's tiles use for their menus and title edits; members left empty are
        // the standard ones (AppTileServices::standard()).
        AppTileServices tileServices;
        // Keeps an application handed over the Dock that no receiver took (see
        // LaunchpadContentDelegate::dropAppOnDock). Empty: nothing is kept.
        std::function<bool(const QPointF& globalPoint, const QUrl& appURL)> dropAppOnDock;
        // Tells the user that the store could not take the arrangement ("The arrangement could
        // not be saved: …"). Empty: an error toast that stays until it is closed.
        std::function<void(const QString& message)> showSaveFailure;
        // Tells the user that what could not be saved is saved now ("The arrangement is saved
        // again"). Empty: the toast of the failure goes and a short toast says so.
        std::function<void(const QString& message)> showSaveRecovered;
        // Takes back what told of the failure when what could not be saved is given up for an
        // import or a restore. Empty: the toast of the failure goes.
        std::function<void()> dismissSaveFailure;
        // Tells the user that the store file was changed under the program and the arrangement
        // written again at once (see LaunchpadDataManager::setDidWriteAgain). Empty: a notice
        // that stays as long as its text needs to be read.
        std::function<void(const QString& message)> showWrittenAgain;
    };

    // Seconds between a show or a hide and its work.
    static constexpr double debounceInterval = 2.0;
    // The wait of an icon refresh request that names none.
    static constexpr double defaultIconRefreshDelay = 5.0;
    // Seconds the toast that says everything is saved again stays.
    static constexpr double savedAgainToastDuration = 4.0;

    explicit LaunchpadViewController(QWidget* parent = nullptr);
    LaunchpadViewController(QWidget* parent, Environment environment);
    ~LaunchpadViewController() override;

    // The root view, which the window controller puts into the panel; the grid fills it.
    QWidget* view() const { return root_; }
    LaunchpadContentView* contentView() const { return contentView_; }

    LaunchpadDataManager& dataManager() override { return *env_.dataManager; }
    const AppTileServices& tileServices() const override { return env_.tileServices; }
    bool dropAppOnDock(const QPointF& globalPoint, const QUrl& appURL) override
    {
        return env_.dropAppOnDock && env_.dropAppOnDock(globalPoint, appURL);
    }

    // The window controller calls these each time it orders the panel in, and out.
    void viewWillAppear();
    void viewDidDisappear();
    int willAppearCount() const { return willAppearCount_; }
    int didDisappearCount() const { return didDisappearCount_; }

    // Whether the next show opens on the first page: always, never, or once the launcher has
    // been hidden for at least the chosen time.
    bool shouldReturnToHome() const;
    // Subscribes the update dot to the update manager's finding, once.
    void setupUpdateSubscription();
    // Shows the last published update (or the display model's current groups) again, as a
    // structure change, without a new publish.
    void redisplayLastUpdate();
    void handleChannelNotification(const platform::Notification& notification);
    void handlePreferencesChanged(const platform::Notification& notification);
    // Shows the loading status and starts the first scan; its reload fills the grid. When that
    // first load of the layout fails, the grid keeps its loading status (and placard) rather
    // than show an empty grid, until a later reload or scan brings the layout.
    void performInitialScan();
    // Whether the grid has received a layout (a structure update) since the controller began.
    bool hasShownLayout() const { return hasShownLayout_; }
    // While held, published updates wait and the grid keeps what it shows; the release shows
    // the last one (as a structure change when any of those held was one) at once. The window
    // controller holds them from its very first show until that show's present, which releases
    // them just before its first frame: a layout that came while the window waited is in that
    // frame, and one that comes later is applied as it comes.
    void holdDisplayUpdates();
    void releaseDisplayUpdates();
    // Replaces the pending show or hide work by the one for `appearing`, due in 2 s.
    void scheduleVisibilityWork(bool appearing);
    void refreshUnsupportedIcons();
    void refreshIconsForAppearance();

    // What a "RefreshPendingIcon" notification asks for: the application URLs and the wait.
    // None when it names no usable URL. Only local file URLs count; a missing or non-numeric
    // delay is 5 s; a negative or not-a-number delay is 0.
    struct IconRefreshRequest {
        QList<QUrl> urls;
        double delay = defaultIconRefreshDelay;
    };
    static std::optional<IconRefreshRequest> iconRefreshRequest(const QVariantMap& userInfo);

private:
    void viewDidLoad();
    void setupContentView();
    void registerObservers();
    // Scans, reloads the display model, then ends the loading status (once a layout came).
    void rescanApplications();
    void handleDisplayUpdate(const LaunchpadDisplayUpdate& update);

    Environment env_;
    QPointer<QWidget> root_;
    QPointer<LaunchpadContentView> contentView_;
    std::optional<platform::NotificationCenter::Token> eventObserver_;
    QMetaObject::Connection appAppearanceObserver_;
    platform::WorkItemPtr debounceWorkItem_;
    bool hasInitializedUpdateManager_ = false;
    bool hasShownLayout_ = false;
    bool holdsDisplayUpdates_ = false;
    std::optional<LaunchpadDisplayUpdate> heldUpdate_;
    // The first load failed: the grid still shows its loading status.
    bool awaitingFirstLayout_ = false;
    // How often a layout's arrival ended the loading status (a reload's own end then does not).
    int finishesOnLayout_ = 0;
    QMetaObject::Connection updateSubscription_;
    int willAppearCount_ = 0;
    int didDisappearCount_ = 0;
};

} // namespace ambrix
