/*
 * Opens and closes the uninstall and permissions windows. Each controller makes its StandardWindow
 * through buildWindow only when it has none, centres it on the launcher's screen and activates it
 * on a later main-queue turn. The window's windowWillClose signal hands focus back to a visible
 * launcher, disconnects the window and schedules its deletion. The uninstall controller puts a
 * fresh content view in on every show. The permissions controller reprobes the unlistable folder
 * and raises the grid overlay on show, and lowers the overlay on close.
 */
#include "uninstall/UninstallWindowController.h"

#include "app/LauncherWindow.h"
#include "app/StandardWindow.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/WindowLevel.h"
#include "uninstall/SystemPermissionsView.h"
#include "uninstall/UninstallContentView.h"
#include "uninstall/UninstallEnvironment.h"
#include "uninstall/WindowIdentifiers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace ambrix {

namespace {

// The window starts centred on the primary screen. For example, a 600 by 400 window whose screen
// has its available centre at (960, 540) gets its top-left corner at (660, 340); callers later
// re-centre it on the launcher's screen.
StandardWindow* buildWindow(const QString& identifier, int width, int height)
{
    auto* window = new StandardWindow;
    window->setObjectName(identifier);
    window->setWindowTitle(QString());
    // A title bar without close, minimise or zoom buttons: the content and Escape close it.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setMovableByWindowBackground(true);
    // Deletion is left to the controllers, which call deleteLater in windowWillClose and delete in
    // their destructors.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(width, height);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
    }
    return window;
}

// The window centred on the launcher's screen at `size`.
void centreOn(QWidget* window, const QSize& size)
{
    // With no screen at all, the window keeps its current geometry.
    QScreen* screen = launcherScreen();
    if (!screen) {
        return;
    }
    const QPoint centre = screen->availableGeometry().center();
    // Halving truncates, so an odd width of 481 puts the left edge 240 pixels left of the centre.
    window->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
}

void activateLater(QWidget* window)
{
    // The show and activation run on a later main-queue turn, and the QPointer turns the block
    // into a no-op if the window was deleted before then.
    QPointer<QWidget> weak(window);
    platform::DispatchQueue::main().async([weak] {
        if (weak) {
            weak->show();
            weak->raise();
            weak->activateWindow();
        }
    });
}

// A visible launcher takes the focus back when one of these windows closes.
void focusLauncher()
{
    // A hidden or uninstalled launcher is left alone rather than brought forward.
    if (!LauncherWindow::isInstalled() || !LauncherWindow::shared().isVisible()) {
        return;
    }
    if (QWidget* launcher = LauncherWindow::shared().window()) {
        launcher->raise();
        launcher->activateWindow();
    }
}

} // namespace

// The launcher window's screen is tried first, then the primary screen, then the first listed
// screen; nullptr is returned only when no screen exists.
QScreen* launcherScreen()
{
    if (LauncherWindow::isInstalled()) {
        if (QWidget* launcher = LauncherWindow::shared().window(); launcher && launcher->screen()) {
            return launcher->screen();
        }
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

// ---- uninstall window ----

UninstallWindowController::UninstallWindowController(UninstallEnvironment& environment, QObject* parent)
    : QObject(parent)
    , environment_(environment)
{
}

UninstallWindowController::~UninstallWindowController()
{
    // Deletes a window still open at destruction; after windowWillClose the pointer is null and
    // nothing happens.
    delete window_.data();
}

StandardWindow* UninstallWindowController::makeWindow()
{
    StandardWindow* window = buildWindow(WindowIdentifier::uninstall, defaultWidth, defaultHeight);
    window->setMinimumSize(480, 360);
    connect(window, &StandardWindow::windowWillClose, this, &UninstallWindowController::windowWillClose);
    return window;
}

void UninstallWindowController::placeWindow()
{
    centreOn(window_, QSize(defaultWidth, defaultHeight));
}

void UninstallWindowController::show(const LaunchpadAppPtr& app, const QImage& icon)
{
    if (!app) {
        return;
    }
    // One window is kept across shows; only its content view is replaced.
    if (!window_) {
        window_ = makeWindow();
    }
    placeWindow();
    // A replaced view is let go without a tear-down: its scan result finds it gone.
    if (contentView_) {
        window_->layout()->removeWidget(contentView_);
        contentView_->hide();
        contentView_->deleteLater();
    }
    contentView_ = new UninstallContentView(app, icon, {}, environment_, window_);
    window_->layout()->addWidget(contentView_);
    // The level is reapplied on each show, including when the window is reused.
    platform::setWindowLevel(window_.data(), platform::WindowLevel::aboveLauncher);
    activateLater(window_);
}

void UninstallWindowController::windowWillClose()
{
    focusLauncher();
    if (contentView_) {
        // Only the current view gets tearDown; views replaced in show were only scheduled for
        // deletion.
        contentView_->tearDown();
        contentView_ = nullptr;
    }
    if (window_) {
        // After disconnecting, the released window can no longer reach this controller's
        // windowWillClose.
        window_->disconnect(this);
        // deleteLater is used because this slot runs from the window's own signal.
        window_->deleteLater();
        window_ = nullptr;
    }
}

// ---- permissions window ----

PermissionsWindowController::PermissionsWindowController(UninstallEnvironment& environment, QObject* parent)
    : QObject(parent)
    , environment_(environment)
{
}

PermissionsWindowController::~PermissionsWindowController()
{
    delete window_.data();
}

SystemPermissionsView* PermissionsWindowController::contentView() const
{
    // The view is found among the window's children instead of being kept in a field.
    return window_ ? window_->findChild<SystemPermissionsView*>() : nullptr;
}

StandardWindow* PermissionsWindowController::makeWindow()
{
    StandardWindow* window = buildWindow(WindowIdentifier::permissions, defaultWidth, defaultHeight);
    window->setFixedSize(defaultWidth, defaultHeight);
    window->layout()->addWidget(new SystemPermissionsView(environment_.openUrl, environment_.showInFileManager, window));
    platform::setWindowLevel(window, platform::WindowLevel::aboveLauncher);
    connect(window, &StandardWindow::windowWillClose, this, &PermissionsWindowController::windowWillClose);
    return window;
}

void PermissionsWindowController::centerOnLauncherScreen()
{
    centreOn(window_, window_->size());
}

void PermissionsWindowController::show()
{
    if (!window_) {
        window_ = makeWindow();
    }
    // Probed on every show: the folder that stops the uninstaller may have changed meanwhile.
    if (SystemPermissionsView* view = contentView()) {
        // An unset hook yields an empty folder.
        view->setUnlistableFolder(environment_.unlistableFolder ? environment_.unlistableFolder() : QString());
    }
    // The overlay is raised on every show and lowered in windowWillClose; both steps are skipped
    // while the grid offers no hook.
    if (environment_.setInteractionOverlayActive) {
        environment_.setInteractionOverlayActive(true);
    }
    centerOnLauncherScreen();
    activateLater(window_);
}

void PermissionsWindowController::windowWillClose()
{
    if (environment_.setInteractionOverlayActive) {
        environment_.setInteractionOverlayActive(false);
    }
    focusLauncher();
    if (window_) {
        window_->disconnect(this);
        window_->deleteLater();
        window_ = nullptr;
    }
}

} // namespace ambrix
