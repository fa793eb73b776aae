/*
 * Connects the application to its updater. UpdaterDelegate turns the updater's callbacks into
 * changes of UpdateManager's newVersion and skipped version, and lifts the updater's marked
 * windows above the launcher several times after each window event. UpdateManager builds the
 * updater from an Environment, switches its automatic checks and downloads off once it starts, and
 * mirrors its canCheckForUpdates flag. A user's check first dismisses a visible launcher, then
 * closes the preferences. It then starts at once or, while another check runs, sets
 * userCheckWaiting_ and starts one main-queue turn after canCheckForUpdates turns true. NewVersion
 * round-trips through a two-key JSON object.
 */
#include "app/UpdateManager.h"

#include "app/LogManager.h"
#include "app/LauncherWindow.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/FeedUpdater.h"
#include "platform/ui/WindowLevel.h"

#include <QApplication>
#include <QJsonValue>
#include <QWidget>

namespace ambrix {

QJsonObject NewVersion::toJson() const
{
    return {{QStringLiteral("available"), available}, {QStringLiteral("version"), version}};
}

std::optional<NewVersion> NewVersion::fromJson(const QJsonObject& object)
{
    const QJsonValue available = object.value(QStringLiteral("available"));
    const QJsonValue version = object.value(QStringLiteral("version"));
    // Both keys must be present with the right JSON type; a missing key, or a number where
    // "available" should be a bool, rejects the whole object instead of defaulting it.
    if (!available.isBool() || !version.isString()) {
        return std::nullopt;
    }
    return NewVersion{available.toBool(), version.toString()};
}

// UpdaterDelegate

UpdaterDelegate::UpdaterDelegate(std::function<void(QWidget*, int)> setWindowLevel, QObject* parent)
    : QObject(parent), setWindowLevel_(std::move(setWindowLevel))
{
}

void UpdaterDelegate::raiseUpdateWindows(bool includeModal)
{
    // The retries can run after the delegate is gone; the guarded pointer turns such a late
    // attempt into nothing.
    QPointer<UpdaterDelegate> weakSelf(this);
    // All five attempts are queued now, from 0 to 0.75 seconds ahead, and each runs whatever the
    // earlier ones found.
    for (const double delay : raiseRetryDelays) {
        platform::DispatchQueue::main().asyncAfter(delay, [weakSelf, includeModal] {
            if (weakSelf) {
                weakSelf->liftUpdateWindows(includeModal);
            }
        });
    }
}

void UpdaterDelegate::liftUpdateWindows(bool includeModal)
{
    QWidget* front = nullptr;
    // Only visible windows carrying the updater's marker property are lifted; front ends as the
    // last such window in topLevelWidgets order.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->property(platform::Updater::windowMarker).toBool()) {
            continue;
        }
        setWindowLevel_(window, updateWindowLevel);
        window->raise();
        front = window;
    }
    // The modal widget is handled after the marked windows, so when one exists it is the window
    // that gets activated.
    if (includeModal) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            setWindowLevel_(modal, updateWindowLevel);
            modal->raise();
            front = modal;
        }
    }
    // Only one window is activated, after all of them have been raised.
    if (front) {
        front->activateWindow();
    }
}

void UpdaterDelegate::didFindValidUpdate(const platform::UpdateItem& item)
{
    // manager is a guarded pointer and becomes null once the manager is destroyed; events then go
    // nowhere.
    if (manager) {
        manager->handleFoundUpdate(item);
    }
}

void UpdaterDelegate::didNotFindUpdate()
{
    if (manager) {
        manager->setNewVersion(NewVersion::none());
    }
}

void UpdaterDelegate::userDidMakeChoice(platform::UpdateChoice choice, const platform::UpdateItem& item)
{
    // Only the skip choice changes state: the announcement is cleared and the item's
    // versionString, not its display string, is stored for handleFoundUpdate to compare against.
    if (choice != platform::UpdateChoice::skip || !manager) {
        return;
    }
    manager->setNewVersion(NewVersion::none());
    manager->setSkippedBuildVersion(item.versionString);
}

void UpdaterDelegate::willShowModalAlert()
{
    // Only the alert about to show takes the modal widget along; after it shows, and for the
    // update window, the marked windows alone are lifted.
    raiseUpdateWindows(true);
}

void UpdaterDelegate::didShowModalAlert()
{
    raiseUpdateWindows(false);
}

void UpdaterDelegate::willHandleShowingUpdate()
{
    raiseUpdateWindows(false);
}

void UpdaterDelegate::didAbortWithError(const QString& message)
{
    LogManager::shared().log(QStringLiteral("Update check failed: ") + message, LogLevel::warning);
}

// UpdateManager

const QString UpdateManager::skippedVersionKey = QStringLiteral("UpdateSkippedVersion");

UpdateManager::Environment UpdateManager::Environment::standard()
{
    Environment environment;
    environment.updater = std::make_unique<platform::FeedUpdater>(platform::FeedUpdater::Options::standard());
    environment.defaults = &platform::UserDefaults::standard();
    environment.launcher = []() -> LauncherWindow& { return LauncherWindow::shared(); };
    environment.closePreferences = [] {
        if (PreferencesWindow::isInstalled()) {
            PreferencesWindow::shared().close();
        }
    };
    environment.setWindowLevel = [](QWidget* window, int level) { platform::setWindowLevel(window, level); };
    return environment;
}

UpdateManager& UpdateManager::shared()
{
    // Allocated and never deleted, so the shared manager and its updater live until the process
    // ends.
    static auto* manager = new UpdateManager(Environment::standard());
    return *manager;
}

UpdateManager::UpdateManager(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    // The delegate gets its own copy of setWindowLevel, since the std::function is taken by value.
    delegate_ = std::make_unique<UpdaterDelegate>(environment_.setWindowLevel);
    // After this move environment_.updater is empty and updater_ is the only owner.
    updater_ = std::move(environment_.updater);
    // The callbacks and the manager link are both in place before start is called.
    updater_->setCallbacks(delegate_.get());
    delegate_->manager = this;

    // A failed start is silent: no message, no retry, the automatic switches left alone.
    if (updater_->start()) {
        updater_->setAutomaticallyChecksForUpdates(false);
        updater_->setAutomaticallyDownloadsUpdates(false);
    }

    connect(updater_.get(), &platform::Updater::canCheckForUpdatesChanged, this,
            &UpdateManager::setCanCheckForUpdates);
    // canCheckForUpdates_ starts false, so this first call emits canCheckForUpdatesChanged only
    // when the updater can already check.
    setCanCheckForUpdates(updater_->canCheckForUpdates());
}

UpdateManager::~UpdateManager()
{
    // Clears the updater's link to the delegate before either is destroyed; updater_, declared
    // after delegate_, is destroyed first.
    updater_->setCallbacks(nullptr);
}

QString UpdateManager::skippedBuildVersion() const
{
    return environment_.defaults->stringValue(skippedVersionKey, QString());
}

void UpdateManager::setSkippedBuildVersion(const QString& version)
{
    environment_.defaults->setString(skippedVersionKey, version);
}

void UpdateManager::setCanCheckForUpdates(bool value)
{
    // Unchanged values emit nothing, so repeated reports from the updater do not trigger a waiting
    // check again.
    if (canCheckForUpdates_ == value) {
        return;
    }
    canCheckForUpdates_ = value;
    emit canCheckForUpdatesChanged(value);
    if (value && userCheckWaiting_) {
        // One turn later, once the finished check has reported its own result.
        QPointer<UpdateManager> weakSelf(this);
        platform::DispatchQueue::main().async([weakSelf] {
            // The conditions are tested again because they can change within the turn; the flag is
            // cleared before starting, so one waiting request starts exactly one check.
            if (weakSelf && weakSelf->userCheckWaiting_ && weakSelf->updater_->canCheckForUpdates()) {
                weakSelf->userCheckWaiting_ = false;
                weakSelf->startUserCheck();
            }
        });
    }
}

void UpdateManager::setNewVersion(const NewVersion& value)
{
    // Equal values emit nothing; the comparison covers both fields.
    if (newVersion_ == value) {
        return;
    }
    newVersion_ = value;
    emit newVersionChanged(value);
}

void UpdateManager::checkForUpdateInformation()
{
    updater_->checkForUpdateInformation();
}

void UpdateManager::checkForUpdates()
{
    LauncherWindow& launcher = environment_.launcher();
    if (launcher.isVisible()) {
        // If the dismissal's completion never runs (a show took over), no check starts.
        QPointer<UpdateManager> weakSelf(this);
        launcher.dismissLauncher([weakSelf] {
            if (weakSelf) {
                weakSelf->continueUpdateCheck();
            }
        });
        return;
    }
    continueUpdateCheck();
}

void UpdateManager::continueUpdateCheck()
{
    // closePreferences may be empty in a custom Environment.
    if (environment_.closePreferences) {
        environment_.closePreferences();
    }
    if (!updater_->canCheckForUpdates()) {
        // The updater takes one check at a time and would drop this one without a word.
        userCheckWaiting_ = true;
        LogManager::shared().log(QStringLiteral("Update check waits for the running check"), LogLevel::info);
        return;
    }
    startUserCheck();
}

void UpdateManager::startUserCheck()
{
    updater_->checkForUpdates();
    // Lifting is scheduled right after the check starts because the updater's windows can appear
    // only later.
    delegate_->raiseUpdateWindows(false);
}

void UpdateManager::handleFoundUpdate(const platform::UpdateItem& item)
{
    // Exact comparison of build versions; an empty skip never matches a real version.
    const QString skipped = skippedBuildVersion();
    if (!skipped.isEmpty() && skipped == item.versionString) {
        return;
    }
    // The announcement carries the display string, while the skip is matched on versionString.
    setNewVersion({true, item.displayVersionString});
}

} // namespace ambrix
