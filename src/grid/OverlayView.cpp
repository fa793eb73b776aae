/*
 * Dims what lies behind it and swallows pointer input. Colour and opacity are set on `layer_` with
 * actions disabled. The layer's needs-display handler calls `update()`, so each presented value,
 * including every frame of an animation added to the layer, is painted by `paintEvent`.
 */
#include "grid/OverlayView.h"

#include "platform/anim/Transaction.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ambrix {

OverlayView::OverlayView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    layer_.setNeedsDisplayHandler([this] { update(); });
}

void OverlayView::setBackgroundColor(const QColor& color)
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setBackgroundColor(color);
}

void OverlayView::setAlpha(double alpha)
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setOpacity(alpha);
}

void OverlayView::paintEvent(QPaintEvent*)
{
    const platform::LayerState shown = layer_.presentation();
    // An invalid colour or zero opacity paints nothing, leaving the translucent widget clear.
    if (!shown.backgroundColor.isValid() || shown.opacity <= 0.0) {
        return;
    }
    QPainter painter(this);
    // The presented opacity is clamped to at most 1.0 before painting.
    painter.setOpacity(std::min(1.0, shown.opacity));
    painter.fillRect(rect(), shown.backgroundColor);
}

void OverlayView::mousePressEvent(QMouseEvent* event)
{
    // Every press is accepted so none reaches the widgets underneath; only a left press is
    // forwarded to `onMouseDown`.
    event->accept();
    if (event->button() == Qt::LeftButton && onMouseDown) {
        onMouseDown(event);
    }
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void OverlayView::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void OverlayView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

} // namespace ambrix
