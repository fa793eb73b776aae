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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The clip view's sideways position is pinned at 0: whatever range the document's width asks
    // for is taken back at once, so no value but 0 can ever be set.
    QScrollBar* sideways = horizontalScrollBar();
    connect(sideways, &QScrollBar::rangeChanged, this, [sideways](int minimum, int maximum) {
        if (minimum != 0 || maximum != 0) {
            sideways->setRange(0, 0);
        }
    });
    sideways->setRange(0, 0);
    // A slim, quiet scroller in keeping with the translucent panels it scrolls.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 80); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 130); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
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
