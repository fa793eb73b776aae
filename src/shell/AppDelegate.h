#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QGuiApplication;
class QWidget;

namespace ambrix {

class AppState;
class LaunchpadManager;
class LaunchpadWindowController;

// Reacts to the application's life: the end of launching, becoming and resigning active, a
// reopen (a second start of the program) and termination.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Environment {
        // Every top-level window of the application.
        std::function<QList<QWidget*>()> windows;
        std::function<void(QWidget*, int)> setWindowLevel;
        std::function<bool()> isAuthorizationDialogFrontmost;
        std::function<LaunchpadWindowController&()> launcher;
        // Shows the first-run guide, or brings the open guide to the front.
        std::function<void()> showGuide;
        // Cuts off a tile drag still held and writes a drop or merge already made whose settle
        // still runs; nothing when the launcher was never made.
        std::function<void()> finishLauncherInteractions;
        // Writes what the store could not take earlier in the run (a full disk, a lock), once
        // more; nothing when the launcher was never made.
        std::function<void()> writeUnsavedChanges;
        std::function<LaunchpadManager&()> manager;
        // Stops the catalogue's scan and sync, so that a quit need not wait for a long sync.
        std::function<void()> stopCatalogSync;
        // Waits until the store has run every write queued so far.
        std::function<void()> waitForStoreWrites;
        // Closes the store once its queued writes have run, folding its log into the file.
        std::function<void()> closeStore;
        AppState* state = nullptr;
        // Writes a line to the file log at level info.
        std::function<void(const QString&)> log;
        QString shortVersion;
        QString buildVersion;

        static Environment standard();
    };

    // The level of the uninstall and permissions windows while the application is active.
    static constexpr int floatingLevel = 1001;
    static constexpr int normalLevel = 0;

    explicit AppDelegate(Environment environment, QObject* parent = nullptr);

    // Follows the application's state and its quit.
    void attach(QGuiApplication& application);

    void applicationDidFinishLaunching();
    void applicationWillBecomeActive();
    // Queues its work for the next main-queue turn and returns.
    void applicationDidResignActive();
    // A second start of the program: the first-run guide while the first launch is still to
    // come, else the launcher toggles. Always true.
    bool applicationShouldHandleReopen();
    // Every normal end (a quit command, SIGTERM, the session's end) passes here, with the main
    // loop already left: a drop the user made is written before the process ends.
    void applicationWillTerminate();
    // The process is about to end from inside the main loop, without the termination above: the
    // display went away, and Qt's platform plug-in calls exit(). The same writes as the
    // termination, in its order, then the store is closed; the monitors are left alone, their
    // connections went with the display. Nothing once the termination has run.
    void applicationWillExitWithoutTerminating();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // Maps Qt's application state onto becoming and resigning active.
    void handleApplicationStateChanged(int state);

    // "Application Launch <short>(<build>)", "N/A" for a missing part.
    static QString launchMessage(const QString& shortVersion, const QString& buildVersion);
    // Shown, not fully transparent and not minimised.
    static bool isWindowShown(const QWidget* window);

private:
    QList<QWidget*> shownWindows() const;
    void setFloatingWindowsLevel(const QList<QWidget*>& windows, int level);
    void finishResigningActive();
    // The termination's steps; the monitors are stopped only when `stopMonitors`.
    void terminate(bool stopMonitors);

    Environment environment_;
    bool active_ = false;
    bool terminated_ = false;
};

} // namespace ambrix
