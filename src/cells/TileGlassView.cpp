/*
 * Makes the tile's glass part of the cell's own painting. A repaint request on its layer goes to
 * the owning CellPaintedView, which draws the glass through paintInParent under the jiggle's
 * transform. Its own paintEvent stays silent inside such a cell and paints plain glass only when
 * it stands alone.
 */
#include "cells/TileGlassView.h"

#include "app/GlassPainter.h"
#include "cells/CellAnimation.h"
#include "cells/CellPaintedView.h"
#include "platform/anim/Transaction.h"

#include <QPainter>

namespace ambrix {

TileGlassView::TileGlassView(QWidget* parent) : GlassEffectView(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both are asked: the owning cell paints the glass inside a tile, and the widget's own update
    // serves a glass standing alone.
    layer().setNeedsDisplayHandler([this] {
        if (auto* owner = qobject_cast<CellPaintedView*>(parentWidget())) {
            owner->setNeedsDisplay();
        }
        update();
    });
}

TileGlassView::~TileGlassView()
{
    // The tile may be going away around the glass: no repaint requests from here on.
    layer().setNeedsDisplayHandler({});
}

void TileGlassView::syncLayerFrame()
{
    platform::TransactionScope scope;
    // Without disabled actions the new frame or anchor could animate from the old one.
    scope.setDisableActions(true);
    layer().setAnchorPoint(QPointF(0.5, 0.5));
    layer().setFrame(QRectF(geometry()));
}

void TileGlassView::paintInParent(QPainter& painter) const
{
    if (isHidden()) {
        return;
    }
    const platform::LayerState shown = layer().presentation();
    if (shown.opacity <= 0 || shown.bounds.isEmpty()) {
        return;
    }
    painter.save();
    CellAnimation::applyLayer(painter, shown);
    const QRectF bounds = shown.bounds;
    // The radius is capped at half the shorter side: bounds of 40 by 30 with a radius of 20 draw
    // with 15.
    const qreal radius = std::min<qreal>(shown.cornerRadius, std::min(bounds.width(), bounds.height()) / 2);
    const QColor tint = shown.backgroundColor.isValid() ? shown.backgroundColor : QColor(Qt::transparent);
    GlassPainter::paint(painter, GlassPainter::roundedRect(bounds, radius), tint);
    painter.restore();
}

void TileGlassView::paintEvent(QPaintEvent* event)
{
    // The cell already paints the glass through paintInParent; painting here as well would draw it
    // twice.
    if (qobject_cast<CellPaintedView*>(parentWidget())) {
        return;
    }
    GlassEffectView::paintEvent(event);
}

} // namespace ambrix
