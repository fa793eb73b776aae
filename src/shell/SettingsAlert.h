#pragma once

#include <QString>

#include <functional>

namespace ambrix {

class AppState;

// Tells the user that the settings cannot be saved, once per run: a warning alert naming the
// file and the reason, above the launcher. The program goes on with the settings it holds; what
// the user changes stays in effect until it quits (AppState::settingsCouldNotBeSaved).
namespace SettingsAlert {

struct Alert {
    // "Settings Could Not Be Saved"
    QString title;
    // The file, the reason, and what becomes of the changes.
    QString informativeText;
};

Alert alertFor(const QString& path, const QString& reason);

using Present = std::function<void(const Alert& alert)>;
// A warning box that blocks nothing, with one "OK" button, at the level of the windows that stay
// above the launcher; deleted when closed.
Present systemPresenter();

// Shows the alert of `state`'s first failed write through `present`, on the main queue (never
// inside the write that failed).
void install(AppState& state, Present present = systemPresenter());

} // namespace SettingsAlert

} // namespace ambrix
