#pragma once

#include "app/StandardWindow.h"
#include "catalog/LaunchpadApp.h"
#include "uninstall/UninstallContentView.h"

#include <QImage>
#include <QObject>
#include <QPointer>

class QScreen;

namespace ambrix {

class SystemPermissionsView;
struct UninstallEnvironment;

// The screen the uninstaller's windows are centred on: the launcher's, else the primary screen,
// else the first one; null when there is none.
QScreen* launcherScreen();

// The uninstall window for one application; the shell makes the one the application uses. The window exists only while it is shown: a show
// builds it (or reuses the open one, with a fresh content view for the new application), a
// close discards it. It floats above the launcher, centred on the launcher's screen at
// 560 × 400 on every show, and gives the focus back to a visible launcher when it closes.
class UninstallWindowController : public QObject {
    Q_OBJECT

public:
    explicit UninstallWindowController(UninstallEnvironment& environment, QObject* parent = nullptr);
    ~UninstallWindowController() override;

    void show(const LaunchpadAppPtr& app, const QImage& icon);

    StandardWindow* window() const { return window_; }
    UninstallContentView* contentView() const { return contentView_; }

    static constexpr int defaultWidth = 560;
    static constexpr int defaultHeight = 400;

private:
    StandardWindow* makeWindow();
    void placeWindow();
    void windowWillClose();

    UninstallEnvironment& environment_;
    QPointer<StandardWindow> window_;
    QPointer<UninstallContentView> contentView_;
};

// The permissions prompt. While it is open the launcher's grid is covered by its interaction
// overlay and takes no input.
class PermissionsWindowController : public QObject {
    Q_OBJECT

public:
    explicit PermissionsWindowController(UninstallEnvironment& environment, QObject* parent = nullptr);
    ~PermissionsWindowController() override;

    void show();

    StandardWindow* window() const { return window_; }
    SystemPermissionsView* contentView() const;

    static constexpr int defaultWidth = 490;
    static constexpr int defaultHeight = 300;

private:
    StandardWindow* makeWindow();
    void centerOnLauncherScreen();
    void windowWillClose();

    UninstallEnvironment& environment_;
    QPointer<StandardWindow> window_;
};

} // namespace ambrix
