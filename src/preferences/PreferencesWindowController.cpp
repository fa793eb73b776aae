/*
 * Runs the preferences window's life. On first use, show() builds a StandardWindow holding a
 * PreferencesViewController. It watches the window's activation through an event filter and its
 * closing through windowWillClose, raises the launcher's interaction overlay, and brings the
 * window forward on the next main-queue turn. Each activation makes sure the selected page exists
 * and posts a request for preference data to be refreshed. windowWillClose lowers the overlay,
 * hands focus back to a visible launcher, tears down the pages and schedules the window's
 * deletion, so the next show() builds everything anew.
 */
#include "preferences/PreferencesWindowController.h"

#include "app/AppearancePalette.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/WindowLevel.h"
#include "preferences/PreferencesViewController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace ambrix {

PreferencesWindowController& PreferencesWindowController::shared()
{
    // Allocated once and never deleted, so the shared controller lasts for the whole process.
    static auto* controller = new PreferencesWindowController;
    return *controller;
}

PreferencesWindowController::PreferencesWindowController(QObject* parent) : QObject(parent) {}

PreferencesWindowController::~PreferencesWindowController()
{
    // window_ is a QPointer, so it reads null once the window has been deleted, and deleting null
    // does nothing.
    delete window_.data();
}

StandardWindow* PreferencesWindowController::window() const
{
    return window_.data();
}

PreferencesViewController* PreferencesWindowController::viewController() const
{
    // Only direct children are searched, which is where makeWindow puts the content.
    return window_ ? window_->findChild<PreferencesViewController*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

StandardWindow* PreferencesWindowController::makeWindow()
{
    auto* window = new StandardWindow;
    window->setObjectName(QStringLiteral("PreferencesWindow"));
    // Named after the selected tab once shown (PreferencesViewController); never untitled, so
    // that a taskbar has a name for it.
    window->setWindowTitle(localized("Ambrix Settings", "Window title"));
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The width is fixed at 400; only the height changes, and the content controller drives it.
    window->setFixedWidth(windowWidth);
    window->resize(windowWidth, initialContentHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* content = new PreferencesViewController(pageFactory, window);
    layout->addWidget(content);
    content->setFocus();
    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The top-left corner lies half the initial size, 200 by 170, up and left of the screen
        // area's centre.
        window->move(area.center() - QPoint(windowWidth / 2, initialContentHeight / 2));
    }
    platform::setWindowLevel(window, platform::WindowLevel::aboveLauncher);
    return window;
}

void PreferencesWindowController::show()
{
    // The window takes the desktop's light or dark colours, and follows them while it is open.
    AppearancePalette::follow();
    if (!window_) {
        StandardWindow* window = makeWindow();
        connect(window, &StandardWindow::windowWillClose, this, &PreferencesWindowController::windowWillClose);
        window->installEventFilter(this);
        window_ = window;
    }
    if (!window_) {
        return;
    }
    if (setInteractionOverlay) {
        setInteractionOverlay(true);
    }
    window_->show();
    QPointer<StandardWindow> weakWindow(window_);
    // The QPointer skips raising and activating if the window was closed and deleted before the
    // queued step runs.
    platform::DispatchQueue::main().async([weakWindow] {
        if (weakWindow) {
            weakWindow->raise();
            weakWindow->activateWindow();
        }
    });
}

void PreferencesWindowController::close()
{
    if (window_) {
        window_->close();
    }
}

bool PreferencesWindowController::isVisible() const
{
    return window_ && window_->isVisible();
}

void PreferencesWindowController::windowWillClose()
{
    if (setInteractionOverlay) {
        setInteractionOverlay(false);
    }
    // Focus goes back to the launcher only when one is installed and visible.
    if (LauncherWindow::isInstalled()) {
        LauncherWindow& launcher = LauncherWindow::shared();
        if (launcher.isVisible()) {
            if (QWidget* panel = launcher.window()) {
                panel->raise();
                panel->activateWindow();
            }
        }
    }
    StandardWindow* window = window_.data();
    if (!window) {
        return;
    }
    // The pages are torn down while window_ is still set, because viewController() finds the
    // content through it.
    if (PreferencesViewController* content = viewController()) {
        content->tearDownTabs();
    }
    window->removeEventFilter(this);
    disconnect(window, nullptr, this, nullptr);
    // Cleared before hide(), so window() and isVisible() already report the window closed, and a
    // later show() builds a new one.
    window_ = nullptr;
    window->hide();
    window->deleteLater();
}

void PreferencesWindowController::windowDidBecomeKey()
{
    PreferencesViewController* content = viewController();
    if (!content) {
        return;
    }
    content->showTab(content->selectedTabIndex());
    // Posted on every activation, not only the first, so preference data is refreshed each time
    // the window comes forward.
    NotificationChannel::center().post(NotificationChannel::refreshPreferencesData);
}

bool PreferencesWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Only activation of the window currently held counts.
    if (watched == window_.data() && event->type() == QEvent::WindowActivate) {
        windowDidBecomeKey();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ambrix
