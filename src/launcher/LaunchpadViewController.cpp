/*
 * Hosts the grid inside a plain root view and connects it to the display model, the toasts, the
 * notification center and the appearance. The constructor fills each empty Environment member with
 * the application's shared object and builds the root view and grid. viewDidLoad then installs the
 * data manager's callbacks, registers the observers and starts the first scan. Each show and hide
 * goes through viewWillAppear or viewDidDisappear, which replace one debounced work item. Display
 * updates pass through handleDisplayUpdate, which may hold the latest one, and which ends the
 * loading status when the first structure update arrives after a failed load. The blocks that
 * reach back into the controller hold it through a QPointer and do nothing once it is gone.
 */
#include "launcher/LaunchpadViewController.h"

#include "app/AppState.h"
#include "app/NotificationChannel.h"
#include "app/SettingsEnums.h"
#include "app/ToastManager.h"
#include "app/UpdateManager.h"
#include "catalog/AppIconRepository.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/StoreWriteFailure.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"
#include "platform/system/Appearance.h"

#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace ambrix {

namespace {

// A "urls" entry: a list of URLs, as posted, or a list of values that are all URLs.
std::optional<QList<QUrl>> urlList(const QVariant& value)
{
    // A list of URLs posted as such is taken whole.
    if (value.metaType() == QMetaType::fromType<QList<QUrl>>()) {
        return value.value<QList<QUrl>>();
    }
    // A generic list counts only if every item is a QUrl: one other item rejects the whole list,
    // and an empty list gives an empty result that iconRefreshRequest then rejects.
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QList<QUrl> urls;
        for (const QVariant& item : value.toList()) {
            if (item.metaType() != QMetaType::fromType<QUrl>()) {
                return std::nullopt;
            }
            urls.append(item.toUrl());
        }
        return urls;
    }
    // Any other type, including an absent entry (an invalid QVariant), gives none.
    return std::nullopt;
}

// A "delay" entry: a number; none for anything else.
std::optional<double> numberValue(const QVariant& value)
{
    // Only numeric metatypes count: a string such as "3" or a bool gives none, so the caller keeps
    // its default wait.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

// Delegates with an empty Environment, so every dependency becomes the shared default.
LaunchpadViewController::LaunchpadViewController(QWidget* parent) : LaunchpadViewController(parent, Environment{}) {}

LaunchpadViewController::LaunchpadViewController(QWidget* parent, Environment environment)
    : QObject(parent), env_(std::move(environment))
{
    // Each empty member is filled on its own, so a caller may replace one dependency and keep the
    // rest.
    if (!env_.dataManager) {
        env_.dataManager = &LaunchpadDataManager::shared();
    }
    if (!env_.state) {
        env_.state = &AppState::shared();
    }
    if (!env_.center) {
        env_.center = &NotificationChannel::center();
    }
    if (!env_.appearance) {
        env_.appearance = &platform::Appearance::current();
    }
    if (!env_.updates) {
        env_.updates = []() -> UpdateManager& { return UpdateManager::shared(); };
    }
    if (!env_.evictUnsupportedIcons) {
        env_.evictUnsupportedIcons = [] { return AppIconRepository::shared().evictUnsupportedIcons(); };
    }
    if (!env_.clearIconMemoryCache) {
        env_.clearIconMemoryCache = [] { AppIconRepository::shared().clearMemoryCache(); };
    }
    // Tile service members left empty are filled in by completed().
    env_.tileServices = env_.tileServices.completed();
    if (!env_.makeContentView) {
        env_.makeContentView = [](QWidget* root) { return new LaunchpadContentView(root); };
    }
    // The three save-toast callbacks are built together because the defaults share one slot for
    // the failure toast's id; any member the caller gave is kept as it is.
    if (!env_.showSaveFailure || !env_.showSaveRecovered || !env_.dismissSaveFailure) {
        // A failed user action is a toast; this one stays until it is closed, so that it is seen
        // even when the launcher hides before it could be read. Once everything is saved it
        // gives way to a short one that says so; once what was unsaved is given up, it just goes.
        auto failureToast = std::make_shared<std::optional<QUuid>>();
        // Removing resets the id, so a second dismissal, or a recovery after a dismissal, removes
        // nothing.
        const auto removeFailureToast = [failureToast] {
            if (*failureToast) {
                ToastManager::shared().removeToast(**failureToast);
                failureToast->reset();
            }
        };
        if (!env_.showSaveFailure) {
            // Keeps the id of the error toast it shows, so that the recovery or the dismissal can
            // take that toast away.
            env_.showSaveFailure = [failureToast](const QString& message) {
                *failureToast = ToastManager::shared().showToast(ToastType::error, message);
            };
        }
        if (!env_.showSaveRecovered) {
            // The failure toast goes before the short info toast appears for
            // savedAgainToastDuration (4 s).
            env_.showSaveRecovered = [removeFailureToast](const QString& message) {
                removeFailureToast();
                ToastManager::shared().showToast(ToastType::info, message, savedAgainToastDuration);
            };
        }
        if (!env_.dismissSaveFailure) {
            env_.dismissSaveFailure = removeFailureToast;
        }
    }

    if (!env_.showWrittenAgain) {
        env_.showWrittenAgain = [](const QString& message) {
            // The notice's duration is derived from its text, so a longer message stays longer.
            ToastManager::shared().showToast(ToastType::info, message, noticeReadingDuration(message));
        };
    }

    // The root view: a plain view that the window controller fits to the panel.
    root_ = new QWidget(parent);
    root_->setObjectName(QStringLiteral("LaunchpadRootView"));
    // The grid is made with the root as its parent; setupContentView then lays it into the root
    // and makes this controller its delegate.
    contentView_ = env_.makeContentView(root_);
    viewDidLoad();
}

LaunchpadViewController::~LaunchpadViewController()
{
    // Cancels pending show or hide work and detaches the observers and the grid's delegate, so
    // nothing calls into the controller after it is destroyed.
    platform::cancelAndReset(debounceWorkItem_);
    if (eventObserver_) {
        env_.center->removeObserver(*eventObserver_);
    }
    disconnect(appAppearanceObserver_);
    disconnect(updateSubscription_);
    if (contentView_) {
        contentView_->setDelegate(nullptr);
    }
    // Without a parent the root view is this controller's own.
    if (root_ && !root_->parent()) {
        delete root_.data();
    }
}

void LaunchpadViewController::viewDidLoad()
{
    setupContentView();
    QPointer<LaunchpadViewController> weakSelf(this);
    // Held through a QPointer because the data manager can outlive this controller.
    env_.dataManager->setDidDataChange([weakSelf](const LaunchpadDisplayUpdate& update) {
        if (weakSelf) {
            weakSelf->handleDisplayUpdate(update);
        }
    });
    // The failure, recovery and rewrite callbacks capture only the showing functions, by value,
    // not the controller.
    env_.dataManager->setDidFailToSave([show = env_.showSaveFailure](const platform::StoreError& failure) {
        show(arrangementNotSavedMessage(failure));
    });
    env_.dataManager->setDidSaveAfterFailure(
        [show = env_.showSaveRecovered] { show(arrangementSavedAgainMessage()); });
    env_.dataManager->setDidGiveUpUnsavedChanges(env_.dismissSaveFailure);
    env_.dataManager->setDidWriteAgain([show = env_.showWrittenAgain](const platform::StoreError& failure) {
        show(arrangementWrittenAgainMessage(failure));
    });
    registerObservers();
    performInitialScan();
}

void LaunchpadViewController::setupContentView()
{
    contentView_->setDelegate(this);
    // Zero margins and spacing let the grid fill the root exactly.
    auto* pins = new QVBoxLayout(root_);
    pins->setContentsMargins(0, 0, 0, 0);
    pins->setSpacing(0);
    pins->addWidget(contentView_);
    // Whoever gives the root view the keyboard focus gives it to the grid.
    root_->setFocusProxy(contentView_);
}

// --- Show and hide -----------------------------------------------------------------------------

void LaunchpadViewController::viewWillAppear()
{
    // Counts every call, including those made while the grid is gone.
    ++willAppearCount_;
    if (!contentView_) {
        return;
    }
    // Decided from the hide time that viewDidDisappear recorded, before the focus and update work
    // run.
    if (shouldReturnToHome()) {
        contentView_->resetToHomePage();
    }
    // Gives the focus to the first grid found among the root's direct children.
    for (QObject* child : root_->children()) {
        if (auto* grid = qobject_cast<LaunchpadContentView*>(child)) {
            grid->setFocus();
            break;
        }
    }
    // Only the first show subscribes; every later call returns at once.
    setupUpdateSubscription();
    // Replaces a pending hide rescan with the show work.
    scheduleVisibilityWork(true);
    contentView_->updateGridLayout();
}

void LaunchpadViewController::viewDidDisappear()
{
    ++didDisappearCount_;
    platform::cancelAndReset(debounceWorkItem_);
    // Stamped before any other hide work, so the next shouldReturnToHome measures from this
    // moment.
    env_.state->setLastHiddenTime(platform::Clock::current().now());
    // What the store could not take yet is tried again at each hide.
    env_.dataManager->writeUnsavedChanges();
    if (!contentView_) {
        return;
    }
    contentView_->clearKeyboardSelection();
    contentView_->clearSearch();
    contentView_->cancelInteractions();
    scheduleVisibilityWork(false);
    contentView_->setUninstallMode(false);
}

bool LaunchpadViewController::shouldReturnToHome() const
{
    // Besides always and never, each choice stands for a wait, which seconds(choice) gives.
    const ReturnToHome choice = env_.state->returnToHome();
    switch (choice) {
    case ReturnToHome::always: return true;
    case ReturnToHome::never: return false;
    default: break;
    }
    const double lastHidden = env_.state->lastHiddenTime();
    // Zero, a negative value or NaN means no hide was recorded, so the launcher keeps its page.
    // Example: hidden at 100.0 and shown at 130.0 with a 30 s choice gives an elapsed time of 30 ≥
    // 30, so it returns home.
    if (!(lastHidden > 0)) {
        return false;
    }
    const double elapsed = platform::Clock::current().now() - lastHidden;
    return elapsed >= seconds(choice);
}

void LaunchpadViewController::scheduleVisibilityWork(bool appearing)
{
    // At most one piece of work is pending. A hide followed by a show within 2 s runs only the
    // show's work, so that hide's rescan never happens.
    platform::cancelAndReset(debounceWorkItem_);
    QPointer<LaunchpadViewController> weakSelf(this);
    debounceWorkItem_ = platform::DispatchWorkItem::make([weakSelf, appearing] {
        if (!weakSelf) {
            return;
        }
        if (appearing) {
            weakSelf->env_.updates().checkForUpdateInformation();
            // The icon refresh is queued as its own later turn after the update check.
            platform::DispatchQueue::main().async([weakSelf] {
                if (weakSelf) {
                    weakSelf->refreshUnsupportedIcons();
                }
            });
        } else {
            weakSelf->rescanApplications();
        }
    });
    platform::DispatchQueue::main().asyncAfter(debounceInterval, debounceWorkItem_);
}

void LaunchpadViewController::setupUpdateSubscription()
{
    // The flag is set before subscribing, so the subscription is made once even if subscribing
    // calls back in.
    if (hasInitializedUpdateManager_) {
        return;
    }
    hasInitializedUpdateManager_ = true;
    UpdateManager& updates = env_.updates();
    QPointer<LaunchpadViewController> weakSelf(this);
    const auto deliver = [weakSelf](const NewVersion& value) {
        // Even the initial value is queued, so the dot changes in a later turn of the main queue.
        platform::DispatchQueue::main().async([weakSelf, value] {
            if (weakSelf && weakSelf->contentView_) {
                weakSelf->contentView_->setUpdateBadgeVisible(value.available);
            }
        });
    };
    updateSubscription_ = connect(&updates, &UpdateManager::newVersionChanged, this, deliver);
    // The current finding first, then every change.
    deliver(updates.newVersion());
}

// --- Scans and icons -----------------------------------------------------------------------------

void LaunchpadViewController::performInitialScan()
{
    if (contentView_) {
        contentView_->showLoadingStatus();
    }
    rescanApplications();
}

void LaunchpadViewController::rescanApplications()
{
    QPointer<LaunchpadViewController> weakSelf(this);
    // Snapshot of finishesOnLayout_. If a structure update ends the loading status while this
    // reload runs, the counter moves and this completion leaves the status alone. Example: before
    // = 0, a layout arrives and raises it to 1, and the completion sees 1 ≠ 0 and returns.
    const int finishedBefore = finishesOnLayout_;
    env_.dataManager->rescanAndReload(false, [weakSelf, finishedBefore] {
        if (!weakSelf || !weakSelf->contentView_) {
            return;
        }
        if (weakSelf->finishesOnLayout_ != finishedBefore) {
            return; // the layout's arrival has finished the loading status already
        }
        if (!weakSelf->hasShownLayout_) {
            // The load failed before any layout reached the grid: finishing now would show an
            // empty grid as if there were no applications. The loading placard stays until a
            // reload succeeds (the scan after the next hide tries again).
            weakSelf->awaitingFirstLayout_ = true;
            return;
        }
        weakSelf->contentView_->finishLoadingStatus();
    });
}

void LaunchpadViewController::holdDisplayUpdates()
{
    // Only marks the hold; handleDisplayUpdate keeps the updates that arrive until the release.
    holdsDisplayUpdates_ = true;
}

void LaunchpadViewController::releaseDisplayUpdates()
{
    // Cleared first, so that the held update below is applied instead of being held again.
    holdsDisplayUpdates_ = false;
    if (heldUpdate_) {
        // std::exchange leaves heldUpdate_ empty before the update is applied.
        const LaunchpadDisplayUpdate update = *std::exchange(heldUpdate_, std::nullopt);
        handleDisplayUpdate(update);
    }
}

void LaunchpadViewController::handleDisplayUpdate(const LaunchpadDisplayUpdate& update)
{
    if (!contentView_) {
        return;
    }
    // A structure change anywhere in the held run marks the kept update as structure. Example: a
    // structure update held, then a data update: the data update is kept, with its kind set to
    // structure.
    if (holdsDisplayUpdates_) {
        // The last one stands for all: each carries the whole shown list.
        const bool structure = update.changeKind == LaunchpadDisplayChangeKind::structure
            || (heldUpdate_ && heldUpdate_->changeKind == LaunchpadDisplayChangeKind::structure);
        heldUpdate_ = update;
        if (structure) {
            heldUpdate_->changeKind = LaunchpadDisplayChangeKind::structure;
        }
        return;
    }
    contentView_->applyDisplayUpdate(update);
    // Only a structure update counts as the arrival of a layout.
    if (update.changeKind != LaunchpadDisplayChangeKind::structure) {
        return;
    }
    hasShownLayout_ = true;
    // Ends the loading status that a failed first load left on, and raises finishesOnLayout_ so
    // that a reload completion still pending does not end it again.
    if (awaitingFirstLayout_) {
        awaitingFirstLayout_ = false;
        ++finishesOnLayout_;
        contentView_->finishLoadingStatus();
    }
}

void LaunchpadViewController::refreshUnsupportedIcons()
{
    // The eviction runs even without a grid; the grid reloads only the URLs that come back.
    const QList<QUrl> evicted = env_.evictUnsupportedIcons();
    if (evicted.isEmpty() || !contentView_) {
        return;
    }
    contentView_->reloadIcons(evicted);
}

void LaunchpadViewController::refreshIconsForAppearance()
{
    // The cache is emptied before the reload so the grid draws the new appearance's icon variants;
    // the empty list reloads the whole grid.
    env_.clearIconMemoryCache();
    if (contentView_) {
        contentView_->reloadIcons({});
    }
}

// --- Notifications -------------------------------------------------------------------------------

void LaunchpadViewController::registerObservers()
{
    QPointer<LaunchpadViewController> weakSelf(this);
    // Observes notifications without naming one; handleChannelNotification picks by name and
    // ignores the rest.
    eventObserver_ = env_.center->addObserver(QString(), this, [weakSelf](const platform::Notification& notification) {
        if (weakSelf) {
            weakSelf->handleChannelNotification(notification);
        }
    });
    // The light or dark appearance changes the icons' variants.
    appAppearanceObserver_ = connect(env_.appearance, &platform::Appearance::changed, this, [weakSelf] {
        platform::DispatchQueue::main().async([weakSelf] {
            if (weakSelf) {
                weakSelf->refreshIconsForAppearance();
            }
        });
    });
}

std::optional<LaunchpadViewController::IconRefreshRequest>
LaunchpadViewController::iconRefreshRequest(const QVariantMap& userInfo)
{
    // Without a usable "urls" entry there is no request at all.
    const std::optional<QList<QUrl>> listed = urlList(userInfo.value(NotificationChannel::urlsKey));
    if (!listed) {
        return std::nullopt;
    }
    IconRefreshRequest request;
    for (const QUrl& url : *listed) {
        // Only applications on this machine have icons to reload.
        if (url.isValid() && url.isLocalFile()) {
            request.urls.append(url);
        }
    }
    if (request.urls.isEmpty()) {
        return std::nullopt;
    }
    // A missing or non-numeric delay keeps the 5 s default; for example, -2 becomes 0 and 3.5
    // stays 3.5.
    if (const std::optional<double> delay = numberValue(userInfo.value(NotificationChannel::delayKey))) {
        // A wait cannot be negative, and a wait of not-a-number would never be due.
        request.delay = std::isnan(*delay) || *delay < 0 ? 0.0 : *delay;
    }
    return request;
}

void LaunchpadViewController::handleChannelNotification(const platform::Notification& notification)
{
    if (notification.name == NotificationChannel::preferencesChanged) {
        handlePreferencesChanged(notification);
    } else if (notification.name == NotificationChannel::scanApp) {
        rescanApplications();
    } else if (notification.name == NotificationChannel::refreshPendingIcon) {
        const std::optional<IconRefreshRequest> request = iconRefreshRequest(notification.userInfo);
        if (!request) {
            return;
        }
        QPointer<LaunchpadViewController> weakSelf(this);
        // The URLs are copied into the block, which runs after request->delay seconds.
        platform::DispatchQueue::main().asyncAfter(request->delay, [weakSelf, urls = request->urls] {
            if (weakSelf && weakSelf->contentView_) {
                weakSelf->contentView_->reloadIcons(urls);
            }
        });
    }
}

void LaunchpadViewController::handlePreferencesChanged(const platform::Notification& notification)
{
    // A notification without a module, or one that arrives after the grid is gone, does nothing.
    const std::optional<PreferenceModule> module = NotificationChannel::module(notification);
    if (!module || !contentView_) {
        return;
    }
    LaunchpadDataManager& data = *env_.dataManager;
    LaunchpadContentView& grid = *contentView_;
    QPointer<LaunchpadViewController> weakSelf(this);
    switch (*module) {
    // A new sort key returns to the first page and republishes the structure; a new sort order
    // only republishes it.
    case PreferenceModule::sortBy:
        grid.resetToHomePage();
        data.publishDisplayUpdate(DisplayUpdateMode::structure);
        break;
    case PreferenceModule::sortOrder:
        data.publishDisplayUpdate(DisplayUpdateMode::structure);
        break;
    case PreferenceModule::layout:
        data.repaginateGroups();
        grid.updateGridLayout();
        break;
    case PreferenceModule::rearrange:
        data.relayoutAllGroups();
        break;
    // Shows the last update again without a new publish from the data manager.
    case PreferenceModule::browsingStyle:
        grid.resetToHomePage();
        redisplayLastUpdate();
        break;
    case PreferenceModule::background:
        // The background view acts on this one.
        break;
    case PreferenceModule::dockStyle:
        grid.updateGridLayout();
        break;
    case PreferenceModule::systemData:
        // Deferred to a later turn. The forget comes before the reload, so that the next hide's
        // writeUnsavedChanges has nothing to write over the import.
        platform::DispatchQueue::main().async([weakSelf] {
            if (!weakSelf) {
                return;
            }
            // The import replaced the store's arrangement; nothing unsaved is written over it.
            weakSelf->env_.dataManager->forgetUnsavedChanges();
            weakSelf->env_.dataManager->reloadFromStore([weakSelf] {
                if (weakSelf && weakSelf->contentView_) {
                    weakSelf->contentView_->finishLoadingStatus();
                }
            });
        });
        break;
    case PreferenceModule::backupData: {
        // Without a setting in the notification, nothing is restored and the loading status is not
        // shown.
        if (!NotificationChannel::setting(notification)) {
            return;
        }
        grid.showLoadingStatus();
        data.applyRestoredLayout([weakSelf] {
            if (weakSelf && weakSelf->contentView_) {
                weakSelf->contentView_->finishLoadingStatus();
                weakSelf->contentView_->updateGridLayout();
            }
        });
        break;
    }
    case PreferenceModule::hiddenAppsSearch:
        // Whether hidden applications show in search matters only while a search query is active.
        if (!data.currentSearchQuery().isEmpty()) {
            data.publishDisplayUpdate(DisplayUpdateMode::structure);
        }
        break;
    }
}

void LaunchpadViewController::redisplayLastUpdate()
{
    const LaunchpadDataManager& data = *env_.dataManager;
    LaunchpadDisplayUpdate update;
    // Prefers the last published groups and page count; without a publish, it uses the current
    // filtered groups.
    if (const std::optional<LaunchpadDisplayUpdate>& last = data.lastDisplayUpdate()) {
        update.groups = last->groups;
        update.totalPages = last->totalPages;
    } else {
        update.groups = data.filteredGroups();
        update.totalPages = data.totalPages();
    }
    // Applied straight to the grid rather than through handleDisplayUpdate, so it is never held
    // and does not set hasShownLayout_.
    update.changeKind = LaunchpadDisplayChangeKind::structure;
    if (contentView_) {
        contentView_->applyDisplayUpdate(update);
    }
}

} // namespace ambrix
