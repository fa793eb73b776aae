/*
 * Stores a launcher window level as a dynamic property on the window and maps it to the single
 * distinction these functions make, stays-on-top or not, through Qt's window flags. Reading gives
 * the stored number back.
 */
#include "platform/ui/WindowLevel.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace ambrix::platform {

namespace {
constexpr const char* levelProperty = "ambrixWindowLevel";

int storedLevel(const QObject* object)
{
    const QVariant level = object ? object->property(levelProperty) : QVariant();
    // A null object or a missing property reads as normal (0).
    return level.isValid() ? level.toInt() : WindowLevel::normal;
}
} // namespace

void setWindowLevel(QWindow* window, int level)
{
    if (!window) {
        return;
    }
    window->setProperty(levelProperty, level);
    // With the threshold at 19, levels 19, 1000 and 1001 stay on top and 0 does not.
    const bool above = level >= kKeepAboveWindowLevel;
    // The flag is touched only when it differs, so repeated calls on the same side of the
    // threshold leave the window alone.
    if (window->flags().testFlag(Qt::WindowStaysOnTopHint) != above) {
        window->setFlag(Qt::WindowStaysOnTopHint, above);
    }
}

void setWindowLevel(QWidget* window, int level)
{
    if (!window) {
        return;
    }
    window->setProperty(levelProperty, level);
    const bool above = level >= kKeepAboveWindowLevel;
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == above) {
        return;
    }
    flags.setFlag(Qt::WindowStaysOnTopHint, above);
    if (QWindow* handle = window->windowHandle()) {
        // QWidget::setWindowFlags would hide a shown window; tell the native window directly
        // and keep the widget's own record in step.
        window->overrideWindowFlags(flags);
        // Also stores the level on the native window, so windowLevel reads it from either object.
        setWindowLevel(handle, level);
    } else {
        // Without a native window the widget's flags are simply replaced and take effect when it
        // is created.
        window->setWindowFlags(flags);
    }
}

int windowLevel(const QWindow* window)
{
    return storedLevel(window);
}

int windowLevel(const QWidget* window)
{
    return storedLevel(window);
}

} // namespace ambrix::platform
