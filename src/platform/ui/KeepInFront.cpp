#include "platform/ui/KeepInFront.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QApplication>
#include <QEvent>

namespace ambrix::platform {

KeepInFront::KeepInFront(QWidget& window, QObject* parent, bool activate)
    : QObject(parent), window_(&window), activate_(activate)
{
    qApp->installEventFilter(this);
}

KeepInFront::~KeepInFront()
{
    qApp->removeEventFilter(this);
}

bool KeepInFront::eventFilter(QObject* watched, QEvent* event)
{
    // A window's show event comes before its native window is mapped; the raise waits for the
    // next turn, when the map has gone out.
    if (event->type() == QEvent::Show && watched != window_ && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow()) {
        DispatchQueue::main().async([window = window_, activate = activate_] {
            if (window && window->isVisible()) {
                window->raise();
                if (activate) {
                    window->activateWindow();
                }
            }
        });
    }
    return false;
}

} // namespace ambrix::platform
