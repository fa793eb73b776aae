/*
 * Writes the desktop file's name as two UTF-8 properties on top-level X11 windows. tagWindows
 * creates one application-wide event filter on first call, parented to the application and never
 * removed, and also tags the top-level windows that already have a native handle. The filter reads
 * the shared name field at each surface creation, so a later tagWindows call changes only the name
 * of windows made afterwards.
 */
#include "platform/ui/DesktopFileHint.h"

#include "platform/ui/X11Backend_p.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace ambrix::platform {

namespace {

// Watches the application for native windows being made; a top-level one is tagged at once,
// before the window manager sees it mapped.
class WindowTagger final : public QObject {
public:
    explicit WindowTagger(QObject* parent) : QObject(parent) {}

    QString name;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                   == QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isTopLevel()) {
                DesktopFileHint::tag(window, name);
            }
        }
        // Returning false lets the event go on to the window and to any other filter.
        return false;
    }
};

WindowTagger* tagger = nullptr;

} // namespace

void DesktopFileHint::tagWindows(const QString& desktopFileName)
{
    if (!qGuiApp || !x11::isAvailable()) {
        return;
    }
    if (!tagger) {
        tagger = new WindowTagger(qGuiApp);
        qGuiApp->installEventFilter(tagger);
    }
    tagger->name = desktopFileName;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Windows without a handle are left to the filter, since tagging calls winId() and would
        // create their native window early.
        if (window->handle()) {
            tag(window, desktopFileName);
        }
    }
}

void DesktopFileHint::tag(QWindow* window, const QString& desktopFileName)
{
    if (!window || desktopFileName.isEmpty() || !x11::isAvailable()) {
        return;
    }
    const QByteArray name = desktopFileName.toUtf8();
    x11::setUtf8Property(window, "_GTK_APPLICATION_ID", name);
    x11::setUtf8Property(window, "_KDE_NET_WM_DESKTOP_FILE", name);
}

} // namespace ambrix::platform
