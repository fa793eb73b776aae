/*
 * Reports compositing: platforms other than xcb count as composited; under xcb it asks whether a
 * compositing manager runs.
 */
#include "platform/ui/Compositor.h"

#include "platform/ui/Compositor_p.h"

#include <QGuiApplication>

namespace ambrix::platform {

bool isCompositingActive()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    return x11::compositingManagerRunning();
}

} // namespace ambrix::platform
