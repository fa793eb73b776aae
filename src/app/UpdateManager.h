#pragma once

#include "platform/system/Updater.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ambrix {

namespace platform {
class UserDefaults;
}

class LauncherWindow;
class UpdateManager;

// What the last check found: an update to announce, or none.
struct NewVersion {
    bool available = false;
    QString version; // the found version's display string

    static NewVersion none() { return {}; }
    bool operator==(const NewVersion&) const = default;

    // Keys "available" and "version".
    QJsonObject toJson() const;
    static std::optional<NewVersion> fromJson(const QJsonObject& object);
};

// Receives the updater's events for the manager and lifts the updater's windows above the
// launcher, retrying for a moment because they can appear a little after they were announced.
class UpdaterDelegate final : public QObject, public platform::UpdaterCallbacks {
    Q_OBJECT

public:
    // One above the launcher panel's highest level.
    static constexpr int updateWindowLevel = 1001;
    static constexpr std::array<double, 5> raiseRetryDelays = {0, 0.05, 0.15, 0.35, 0.75};

    explicit UpdaterDelegate(std::function<void(QWidget*, int)> setWindowLevel, QObject* parent = nullptr);

    QPointer<UpdateManager> manager;

    // Schedules the five lift attempts at once, each at now plus its delay.
    void raiseUpdateWindows(bool includeModal);
    // Lifts every shown window of the updater (and, with includeModal, the modal window) to
    // updateWindowLevel and brings it to the front. Other windows keep their levels.
    void liftUpdateWindows(bool includeModal);

    void didFindValidUpdate(const platform::UpdateItem& item) override;
    void didNotFindUpdate() override;
    void userDidMakeChoice(platform::UpdateChoice choice, const platform::UpdateItem& item) override;
    void willShowModalAlert() override;
    void didShowModalAlert() override;
    void willHandleShowingUpdate() override;
    void didAbortWithError(const QString& message) override;

private:
    std::function<void(QWidget*, int)> setWindowLevel_;
};

// The application's side of update checks. It never checks on its own schedule: the updater's
// automatic checks and downloads are switched off, and checks happen when the launcher (silent)
// or the user (with the updater's windows) asks for them.
class UpdateManager : public QObject {
    Q_OBJECT

public:
    struct Environment {
        std::unique_ptr<platform::Updater> updater;
        // Where the skipped version is kept.
        platform::UserDefaults* defaults = nullptr;
        std::function<LauncherWindow&()> launcher;
        std::function<void()> closePreferences;
        std::function<void(QWidget*, int)> setWindowLevel;

        static Environment standard();
    };

    // The defaults key of the version the user chose to skip.
    static const QString skippedVersionKey;

    // Made on first use (which starts the updater) and kept for the whole run.
    static UpdateManager& shared();

    explicit UpdateManager(Environment environment, QObject* parent = nullptr);
    ~UpdateManager() override;

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    NewVersion newVersion() const { return newVersion_; }
    QString skippedBuildVersion() const;
    void setSkippedBuildVersion(const QString& version);

    platform::Updater& updater() const { return *updater_; }
    UpdaterDelegate& delegate() const { return *delegate_; }

    // A silent check; only newVersion shows its result.
    void checkForUpdateInformation();
    // The user's check: a visible launcher is dismissed first and the check runs only once it
    // has gone; the preferences close; the updater's windows are lifted above the launcher.
    // While another check is still out (the silent one), the user's check waits for it to end
    // and then starts, so the user always sees a result.
    void checkForUpdates();
    void continueUpdateCheck();
    // Whether a user's check waits for a running check to end.
    bool isUserCheckWaiting() const { return userCheckWaiting_; }
    // Announces a found update unless it is the one the user skipped.
    void handleFoundUpdate(const platform::UpdateItem& item);
    void setNewVersion(const NewVersion& value);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void newVersionChanged(const NewVersion& value);

private:
    void setCanCheckForUpdates(bool value);
    void startUserCheck();

    Environment environment_;
    bool canCheckForUpdates_ = false;
    NewVersion newVersion_;
    bool userCheckWaiting_ = false;
    std::unique_ptr<UpdaterDelegate> delegate_;
    std::unique_ptr<platform::Updater> updater_;
};

} // namespace ambrix
