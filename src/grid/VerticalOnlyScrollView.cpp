#include "grid/VerticalOnlyScrollView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace ambrix {

HorizontalLockedClipView::HorizontalLockedClipView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

VerticalOnlyScrollView::VerticalOnlyScrollView(QWidget* parent) : QScrollArea(parent), clipView_(new HorizontalLockedClipView)
{
    setViewport(clipView_);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setWidgetResizable(false);
    // No scroller is drawn: the grid's sheet and the folder panel scroll without one. (Styling a
    // hidden one cost the first window the setting up of a style sheet engine.)
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The clip view's sideways position is pinned at 0: whatever range the document's width asks
    // for is taken back at once, so no value but 0 can ever be set.
    QScrollBar* sideways = horizontalScrollBar();
    connect(sideways, &QScrollBar::rangeChanged, this, [sideways](int minimum, int maximum) {
        if (minimum != 0 || maximum != 0) {
            sideways->setRange(0, 0);
        }
    });
    sideways->setRange(0, 0);
}

void VerticalOnlyScrollView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!allowsVerticalScrolling_) {
        return;
    }
    const QPoint pixels(0, event->pixelDelta().y());
    const QPoint angle(0, event->angleDelta().y());
    if (pixels.isNull() && angle.isNull()) {
        return;
    }
    QWheelEvent vertical(event->position(), event->globalPosition(), pixels, angle, event->buttons(),
                         event->modifiers() & ~Qt::AltModifier, event->phase(), event->inverted(), event->source(),
                         event->pointingDevice());
    QScrollArea::wheelEvent(&vertical);
}

void VerticalOnlyScrollView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (onMouseDown) {
        onMouseDown(event);
    }
}

} // namespace ambrix
