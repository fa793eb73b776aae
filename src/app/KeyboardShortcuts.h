#pragma once

#include <QString>

#include <functional>

namespace ambrix {

// The named global keyboard shortcuts: each name has a recorded shortcut (or its default) and an
// action that runs on the main thread when the shortcut is released.
class KeyboardShortcuts {
public:
    static KeyboardShortcuts& shared();

    // The shortcut that toggles the launcher; default Option+Space (Alt+Space on Linux).
    static const QString launchApp;

    // Registers the action run on key release of the named shortcut (replacing an earlier one).
    void onKeyUp(const QString& name, std::function<void()> action);
};

} // namespace ambrix
