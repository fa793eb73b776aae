#include "preferences/GuideWindowController.h"

#include "app/AppearancePalette.h"
#include "app/AppState.h"
#include "app/LauncherWindow.h"
#include "app/NotificationChannel.h"
#include "platform/dispatch/DispatchQueue.h"
#include "preferences/GuideView.h"
#include "preferences/PreferencesOperations.h"
#include "preferences/PreferencesServices.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace ambrix {

// The guide's window: frameless and transparent, dragged by its background; it tells the
// controller when it becomes key and when something else than the guide wants it closed.
class GuideWindow : public QWidget {
public:
    explicit GuideWindow(GuideWindowController& controller)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), controller_(&controller)
    {
        setObjectName(QStringLiteral("GuideWindow"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && controller_) {
            controller_->windowDidBecomeKey();
        }
        return QWidget::event(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Only the user's own close (the window manager's close button, Alt+F4) is spontaneous.
        // Any other close from outside is the application quitting (Qt closes every window first
        // and gives up quitting when one refuses): that close is taken and writes none of the
        // guide's choices.
        if (controller_ && !controller_->closing_ && event->spontaneous()) {
            // Finish the guide first; its end closes the window.
            event->ignore();
            controller_->finish();
            return;
        }
        QWidget::closeEvent(event);
        if (controller_) {
            controller_->windowWillClose();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Reaches the window only when no control of the guide took the key: the recorder keeps
        // Ctrl+Q while it records a new shortcut.
        if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q) && controller_
            && controller_->quitApplication) {
            controller_->quitApplication();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && windowHandle()) {
            windowHandle()->startSystemMove();
        }
        QWidget::mousePressEvent(event);
    }

private:
    QPointer<GuideWindowController> controller_;
};

GuideWindowController& GuideWindowController::shared()
{
    static auto* controller
        = new GuideWindowController(AppState::shared(), []() -> LauncherWindow& { return LauncherWindow::shared(); });
    return *controller;
}

GuideWindowController::GuideWindowController(AppState& state, std::function<LauncherWindow&()> launcher,
                                             QObject* parent)
    : QObject(parent), state_(state), launcher_(std::move(launcher))
{
    quitApplication = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
}

GuideWindowController::~GuideWindowController()
{
    closing_ = true;
    delete window_.data();
}

QWidget* GuideWindowController::window() const
{
    return window_.data();
}

GuideView* GuideWindowController::guideView() const
{
    return view_.data();
}

void GuideWindowController::show()
{
    // The window takes the desktop's light or dark colours, and follows them while it is open.
    AppearancePalette::follow();
    if (!window_) {
        auto* window = new GuideWindow(*this);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QPointer<GuideWindowController> weakSelf(this);
        services_ = std::make_unique<PreferencesServices>(PreferencesServices::current());
        services_->appState = &state_;
        auto* view = new GuideView(
            *services_, PreferencesOperations::current(),
            [weakSelf] {
                if (weakSelf) {
                    weakSelf->closeGuide();
                }
            },
            window);
        layout->addWidget(view);
        window->setFixedSize(view->size());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            window->move(screen->availableGeometry().center() - window->rect().center());
        }
        window_ = window;
        view_ = view;
        closing_ = false;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void GuideWindowController::finish()
{
    if (view_) {
        view_->finish();
    }
}

void GuideWindowController::windowDidBecomeKey()
{
    NotificationChannel::center().post(NotificationChannel::refreshPreferencesData);
}

void GuideWindowController::windowWillClose()
{
    if (window_) {
        window_->deleteLater();
    }
    window_ = nullptr;
    view_ = nullptr;
}

void GuideWindowController::closeGuide()
{
    if (window_) {
        closing_ = true;
        window_->close();
        closing_ = false;
    }
    QPointer<GuideWindowController> weakSelf(this);
    platform::DispatchQueue::main().asyncAfter(launcherDelay, [weakSelf] {
        if (weakSelf) {
            weakSelf->launcher_().showLauncher();
        }
    });
}

} // namespace ambrix
