#include "cells/UninstallButton.h"

#include "cells/CellAnimation.h"
#include "platform/anim/Transaction.h"

#include <QPainter>
#include <QPainterPath>

namespace ambrix {

UninstallButton::UninstallButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    layer_.setNeedsDisplayHandler([this] {
        if (QWidget* tile = parentWidget()) {
            tile->update();
        }
        update();
    });
}

UninstallButton::~UninstallButton()
{
    // The tile may be going away around the button: no repaint requests from here on.
    layer_.setNeedsDisplayHandler({});
}

void UninstallButton::drawPicture(QPainter& painter, const QRectF& rect)
{
    // A light grey disc with a dark cross, legible over any icon.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.75));
    painter.setBrush(QColor(0xE4, 0xE4, 0xE8, 245));
    painter.drawEllipse(disc);
    const qreal arm = rect.width() * 0.19;
    const QPointF centre = rect.center();
    QPen cross(QColor(0x3A, 0x3A, 0x40), std::max<qreal>(1.4, rect.width() * 0.11), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(cross);
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    painter.restore();
}

void UninstallButton::paintInParent(QPainter& painter) const
{
    if (isHidden()) {
        return;
    }
    const platform::LayerState shown = layer_.presentation();
    if (shown.opacity <= 0 || shown.bounds.isEmpty()) {
        return;
    }
    painter.save();
    CellAnimation::applyLayer(painter, shown);
    drawPicture(painter, shown.bounds);
    painter.restore();
}

void UninstallButton::paintEvent(QPaintEvent*)
{
    // Inside a tile, the tile paints the button with the rest of the cell.
    if (parentWidget() && parentWidget()->inherits("ambrix::CellPaintedView")) {
        return;
    }
    QPainter painter(this);
    const platform::LayerState shown = layer_.presentation();
    painter.setOpacity(std::clamp(shown.opacity, 0.0, 1.0));
    drawPicture(painter, QRectF(rect()));
}

} // namespace ambrix
