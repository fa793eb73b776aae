#include "shell/SettingsAlert.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "platform/ui/KeepInFront.h"
#include "shell/LaunchpadManager.h"
#include "platform/ui/WindowLevel.h"

#include <QMessageBox>

namespace ambrix::SettingsAlert {

Alert alertFor(const QString& path, const QString& reason)
{
    return {localized("Settings Could Not Be Saved", "Alert when the settings file cannot be written"),
            localized("Ambrix could not save its settings to %1: %2.\n\nChanges made now stay in effect until Ambrix "
                      "quits, and are saved as soon as the file can be written again.",
                      "Alert when the settings file cannot be written")
                .arg(path, reason)};
}

Present systemPresenter()
{
    return [](const Alert& alert) {
        auto* box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        // The path and the reason are outside text: never read as markup.
        box->setTextFormat(Qt::PlainText);
        box->setText(alert.title);
        box->setInformativeText(alert.informativeText);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addButton(localized("OK", "Button"), QMessageBox::AcceptRole);
        // A message box is modal by default; this one leaves the launcher usable.
        box->setModal(false);
        // Seen over the launcher's panel, which floats above ordinary windows and may show after it.
        platform::setWindowLevel(box, platform::WindowLevel::aboveLauncher);
        // Raised over it without taking its keys: the alert asks for nothing.
        new platform::KeepInFront(*box, box, false);
        // A click on OK took the focus from a launcher on screen: it goes back there, so that
        // the launcher stays (it hides when the focus leaves the program's windows).
        QObject::connect(box, &QMessageBox::finished, [] {
            LaunchpadWindowController* launcher = LaunchpadManager::existingLauncherController();
            if (launcher && launcher->isVisible() && launcher->window()) {
                launcher->window()->activateWindow();
            }
        });
        box->show();
    };
}

void install(AppState& state, Present present)
{
    QObject::connect(
        &state, &AppState::settingsCouldNotBeSaved, &state,
        [present = std::move(present)](const QString& path, const QString& reason) {
            if (present) {
                present(alertFor(path, reason));
            }
        },
        Qt::QueuedConnection);
}

} // namespace ambrix::SettingsAlert
