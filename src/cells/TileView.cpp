#include "cells/TileView.h"

#include "cells/CellAnimation.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace ambrix {

void TileView::showMenu(const QPoint& globalPos)
{
    std::unique_ptr<QMenu> menu(menuForEvent());
    if (menu) {
        menu->exec(globalPos);
    }
}

void TileView::mousePressEvent(QMouseEvent* event)
{
    // The same modifier as on the grid's background: Meta is the menu's modifier, while Ctrl
    // is the command key (Ctrl+comma, Ctrl+Q).
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::MetaModifier)) {
        // A Meta-click is a right click: it opens the menu and never reaches the cell.
        event->accept();
        showMenu(event->globalPosition().toPoint());
        return;
    }
    event->ignore();
}

void TileView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    showMenu(event->globalPos());
}

void TileView::paintHighlight(QPainter& painter)
{
    if (highlightHidden_) {
        return;
    }
    const platform::LayerState shown = highlightLayer_.presentation();
    if (shown.opacity > 0 && shown.backgroundColor.isValid()) {
        painter.save();
        CellAnimation::applyLayer(painter, shown);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown.backgroundColor);
        painter.drawRoundedRect(shown.bounds, shown.cornerRadius, shown.cornerRadius);
        painter.restore();
    }
}

} // namespace ambrix
