/*
 * Defines the launcher shortcut's name and one process-wide instance, created on first call and
 * never destroyed.
 */
#include "app/KeyboardShortcuts.h"

namespace ambrix {

const QString KeyboardShortcuts::launchApp = QStringLiteral("launchApp");

KeyboardShortcuts& KeyboardShortcuts::shared()
{
    static auto* shortcuts = new KeyboardShortcuts;
    return *shortcuts;
}

void KeyboardShortcuts::onKeyUp(const QString&, std::function<void()>) {}

} // namespace ambrix
