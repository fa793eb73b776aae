#include "preferences/PreferencesWindowController.h"

#include "app/Localized.h"

#include <QWidget>

namespace ambrix {

PreferencesWindowController& PreferencesWindowController::shared()
{
    static auto* controller = new PreferencesWindowController;
    return *controller;
}

PreferencesWindowController::PreferencesWindowController(QObject* parent) : QObject(parent) {}

PreferencesWindowController::~PreferencesWindowController()
{
    delete window_.data();
}

QWidget* PreferencesWindowController::window() const
{
    return window_.data();
}

void PreferencesWindowController::show()
{
    if (!window_) {
        window_ = new QWidget(nullptr, Qt::Window);
        window_->setObjectName(QStringLiteral("PreferencesWindow"));
        window_->setWindowTitle(localized("Settings", "Preferences window title"));
        window_->resize(720, 520);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool PreferencesWindowController::isVisible() const
{
    return window_ && window_->isVisible();
}

void PreferencesWindowController::close()
{
    if (window_) {
        window_->close();
    }
}

} // namespace ambrix
