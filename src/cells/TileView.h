#pragma once

#include "cells/CellPaintedView.h"
#include "platform/anim/Layer.h"

class QMenu;

namespace ambrix {

// What the application tile and the folder tile share: the rounded highlight plate of keyboard
// selection, painted from its layer, and the tile menu, opened by a right click or a
// Meta-click (which then never reaches the cell; the grid's background takes the same modifier).
class TileView : public CellPaintedView {
    Q_OBJECT

public:
    using CellPaintedView::CellPaintedView;

    platform::Layer& highlightLayer() { return highlightLayer_; }
    bool isHighlightLayerHidden() const { return highlightHidden_; }

    // The tile's menu for a right click or a Meta-click; null for none. The caller owns it.
    virtual QMenu* menuForEvent() = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Paints the highlight plate unless it is hidden.
    void paintHighlight(QPainter& painter);

    platform::Layer highlightLayer_;
    bool highlightHidden_ = true;

private:
    void showMenu(const QPoint& globalPos);
};

} // namespace ambrix
