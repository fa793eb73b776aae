/*
 * Keeps the F4 and trackpad rows in one of two states by swapping the controls inside the same two
 * SettingsRow objects. setGranted does the swap: without access each row gets a button that calls
 * the matching Options callback; with access it builds the switch and the picker from AppState.
 * User changes write AppState and restart the input monitor. refreshAccess polls the trust check
 * and rebuilds the rows only when the answer changed, and refreshFromSettings copies stored values
 * into whichever controls exist.
 */
#include "preferences/AccessRows.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "preferences/PreferencesServices.h"
#include "preferences/SettingsRows.h"
#include "system/InputEventMonitor.h"

#include <QPushButton>

namespace ambrix {

AccessRows::AccessRows(PreferencesServices& services, Options options, QObject* parent)
    : QObject(parent), services_(services), options_(std::move(options))
{
    // The two rows are created once, without content, and setGranted(false) fills them with grant
    // buttons.
    f4Row_ = new SettingsRow(localized("System F4 Key", options_.comment), nullptr);
    trackpadRow_ = new SettingsRow(localized("Trackpad", options_.comment), nullptr);
    setGranted(false);
}

void AccessRows::setGranted(bool granted)
{
    granted_ = granted;
    if (!granted) {
        // The pointers are cleared before setContent replaces the controls, so the accessors and
        // refreshFromSettings see null instead of the old widgets.
        f4Switch_ = nullptr;
        trackpadPicker_ = nullptr;
        const auto grantButton = [this](const std::function<void()>& grant) {
            auto* button = new QPushButton(localized("Grant Access", options_.comment));
            // An empty std::function is tolerated, and the button then does nothing.
            connect(button, &QPushButton::clicked, this, [grant] {
                if (grant) {
                    grant();
                }
            });
            return button;
        };
        f4Row_->setContent(grantButton(options_.grantF4));
        trackpadRow_->setContent(grantButton(options_.grantTrackpad));
        return;
    }

    f4Switch_ = new SettingsSwitch;
    f4Switch_->setObjectName(options_.f4SwitchName);
    f4Switch_->setOn(services_.appState->enableF4Shortcut());
    connect(f4Switch_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.appState->setEnableF4Shortcut(on);
        restartInputMonitor();
    });
    f4Row_->setContent(f4Switch_);

    QList<PickerOption> choices;
    for (TrackpadType type : options_.trackpadChoices) {
        PickerOption choice = pickerOptionLabel(type, [](TrackpadType t) { return title(t); });
        // With marksSystemDefault set, the four-finger choice carries a "System default" detail,
        // and a separator follows the first choice in the list.
        if (options_.marksSystemDefault && type == TrackpadType::four) {
            choice.detail = localized("System default", options_.comment);
        }
        choices.append(choice);
    }
    trackpadPicker_ = new MenuPicker(choices);
    if (options_.marksSystemDefault) {
        trackpadPicker_->addSeparatorAfter(0);
    }
    trackpadPicker_->setCurrentValue(rawValue(services_.appState->trackpadGesture()));
    connect(trackpadPicker_, &MenuPicker::pickedByUser, this, [this](int value) {
        // A picked value that maps to no TrackpadType is ignored, and nothing is written.
        if (const auto type = enumFromRaw<TrackpadType>(value)) {
            services_.appState->setTrackpadGesture(*type);
            restartInputMonitor();
        }
    });
    trackpadRow_->setContent(trackpadPicker_);
}

void AccessRows::refreshAccess()
{
    // Without a trust check the access counts as not granted.
    const bool granted = services_.accessibilityTrust ? services_.accessibilityTrust(false) : false;
    if (granted != granted_) {
        setGranted(granted);
    }
    // While the access is granted, every refresh restarts the monitor, even when nothing changed.
    if (granted) {
        restartInputMonitor();
    }
}

void AccessRows::refreshFromSettings()
{
    const AppState& state = *services_.appState;
    // The controls exist only while the access is granted, hence the null checks.
    if (f4Switch_) {
        f4Switch_->setOn(state.enableF4Shortcut());
    }
    if (trackpadPicker_) {
        trackpadPicker_->setCurrentValue(rawValue(state.trackpadGesture()));
    }
}

void AccessRows::restartInputMonitor()
{
    if (services_.inputEvents) {
        services_.inputEvents->startMonitoring();
    }
}

} // namespace ambrix
