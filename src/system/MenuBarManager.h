#pragma once

#include "app/LogManager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QMessageBox;
class QSystemTrayIcon;

namespace ambrix {

// The menu-bar item: a tray icon on Linux desktops. It is made whether or not a tray runs, and
// appears in whichever tray starts, then or later.
// A left click toggles the launcher; the context menu, built afresh each time it opens, offers
// the settings, the version, the update check, feedback, restart and quit (with a confirmation).
// Main thread only. Show and hide are virtual so that tests can record them.
class MenuBarManager : public QObject {
    Q_OBJECT

public:
    static MenuBarManager& shared();

    explicit MenuBarManager(QObject* parent = nullptr);
    ~MenuBarManager() override;

    // Shows the item; does nothing when it is shown. The item itself is made in the next turn of
    // the main queue (or by `statusItem`, whichever comes first): making it asks the session bus
    // whether a tray host runs, a wait of a few milliseconds that the launcher's first window,
    // shown in the same start-up, need not share.
    virtual void showStatusItem();
    // Removes the item when it exists.
    virtual void hideStatusItem();
    bool isStatusItemShown() const { return shown_; }
    // The item while it is shown (made now when it is still due), else none.
    QSystemTrayIcon* statusItem();

    // Fills `menu` (emptied first) with the item's entries.
    void buildMenu(QMenu& menu);
    // What the item does on a click of the given kind (QSystemTrayIcon::ActivationReason).
    void handleActivation(int reason);

    // The application's name as the version line and the quit alert show it: the main bundle's
    // "CFBundleDisplayName", else "CFBundleName", else "N/A".
    static QString applicationName();
    // The version line: name, a space, the short version and the build in parentheses.
    static QString versionLine();

    // The quit confirmation (not yet shown): warning style, above other windows, "Quit" first
    // and default, then "Cancel".
    std::unique_ptr<QMessageBox> makeQuitAlert() const;
    // Asks, and ends the application when "Quit" is chosen.
    void confirmQuit();
    // Starts a new instance of this program and ends this one when that worked. The
    // single-instance name is released first, so that the new instance runs instead of handing
    // over to this one; it is taken back when the start fails.
    void restartApp();

    // --- Replaceable for tests ---
    // Runs the alert; true when "Quit" was chosen.
    std::function<bool(QMessageBox& alert)> runAlert;
    // Starts the program detached; false with an error text when it could not be started.
    std::function<bool(const QString& program, QString* error)> startProgram;
    std::function<void()> terminate;
    std::function<void(bool release)> instanceName;
    std::function<void(const QString& message, LogLevel level)> log;
    // The menu actions' targets.
    std::function<void()> openSettings;
    std::function<void()> checkForUpdates;
    std::function<void()> sendFeedback;
    std::function<void()> toggleLauncher;

private:
    void writeLog(const QString& message, LogLevel level);
    // Makes the item and its menu when it is shown and not yet made.
    void makeStatusItem();

    bool shown_ = false;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> item_;
};

} // namespace ambrix
