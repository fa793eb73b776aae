#include "preferences/GuideWindowController.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "app/LauncherWindow.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace ambrix {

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
}

GuideWindowController::~GuideWindowController()
{
    delete window_.data();
}

QWidget* GuideWindowController::window() const
{
    return window_.data();
}

void GuideWindowController::show()
{
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("GuideWindow"));
        window->setWindowTitle(localized("Welcome to Ambrix", "Guide window title"));
        window->setFixedSize(540, 680);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(40, 60, 40, 40);
        auto* title = new QLabel(localized("Welcome to Ambrix", "Guide window title"), window);
        QFont font = title->font();
        font.setPointSize(font.pointSize() * 2);
        font.setBold(true);
        title->setFont(font);
        title->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(localized("All your applications, one click away.", "Guide window text"), window);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        auto* start = new QPushButton(localized("Get Started", "Guide window button"), window);
        start->setDefault(true);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addStretch(1);
        layout->addWidget(start, 0, Qt::AlignHCenter);
        QPointer<GuideWindowController> weakSelf(this);
        connect(start, &QPushButton::clicked, this, [weakSelf] {
            if (weakSelf) {
                weakSelf->finish();
            }
        });
        window_ = window;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void GuideWindowController::finish()
{
    state_.setIsFirstLaunch(false);
    if (window_) {
        window_->close();
    }
    QPointer<GuideWindowController> weakSelf(this);
    platform::DispatchQueue::main().asyncAfter(launcherDelay, [weakSelf] {
        if (weakSelf) {
            weakSelf->launcher_().showLauncher();
        }
    });
}

} // namespace ambrix
