#pragma once

#include "app/SettingsEnums.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace ambrix {

class MenuPicker;
class SettingsRow;
class SettingsSwitch;
struct PreferencesServices;

// The two ways of opening the launcher that need the accessibility access: the system F4 key and
// the trackpad gesture, one row each. With the access, the rows hold the F4 switch and the
// gesture picker, which write the settings and restart the input monitor; without it, each holds
// a "Grant Access" button. The General tab and the first-run guide both show them.
class AccessRows : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Where the texts are shown, for their translation ("General tab", "Guide").
        const char* comment = "";
        QString f4SwitchName;
        // The gesture picker's choices, in order.
        QList<TrackpadType> trackpadChoices;
        // The four-finger choice says it is the system's default, and a line follows "off".
        bool marksSystemDefault = false;
        // What each row's "Grant Access" button does.
        std::function<void()> grantF4;
        std::function<void()> grantTrackpad;
    };

    // The rows start with the grant buttons; they are the caller's to place in a section.
    AccessRows(PreferencesServices& services, Options options, QObject* parent);

    SettingsRow* f4Row() const { return f4Row_; }
    SettingsRow* trackpadRow() const { return trackpadRow_; }
    // Null without the access.
    SettingsSwitch* f4Switch() const { return f4Switch_; }
    MenuPicker* trackpadPicker() const { return trackpadPicker_; }
    bool granted() const { return granted_; }

    // Builds the rows' controls anew for `granted`.
    void setGranted(bool granted);
    // Asks whether the access is granted (without a prompt): rebuilds the rows when that changed,
    // and restarts the input monitor while it is.
    void refreshAccess();
    // The controls show the stored settings.
    void refreshFromSettings();

private:
    void restartInputMonitor();

    PreferencesServices& services_;
    Options options_;
    bool granted_ = false;
    SettingsRow* f4Row_ = nullptr;
    SettingsRow* trackpadRow_ = nullptr;
    SettingsSwitch* f4Switch_ = nullptr;
    MenuPicker* trackpadPicker_ = nullptr;
};

} // namespace ambrix
