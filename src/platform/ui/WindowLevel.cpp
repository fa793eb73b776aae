#include "platform/ui/WindowLevel.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace ambrix::platform {

namespace {
constexpr const char* levelProperty = "ambrixWindowLevel";
}

void setWindowLevel(QWidget* window, int level)
{
    if (!window) {
        return;
    }
    window->setProperty(levelProperty, level);
    const bool above = level > WindowLevel::normal;
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == above) {
        return;
    }
    flags.setFlag(Qt::WindowStaysOnTopHint, above);
    if (QWindow* handle = window->windowHandle()) {
        // QWidget::setWindowFlags would hide a shown window; tell the native window directly
        // and keep the widget's own record in step.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

int windowLevel(const QWidget* window)
{
    if (!window) {
        return WindowLevel::normal;
    }
    const QVariant level = window->property(levelProperty);
    return level.isValid() ? level.toInt() : WindowLevel::normal;
}

} // namespace ambrix::platform
