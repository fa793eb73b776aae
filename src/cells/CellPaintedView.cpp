/*
 * Lets only the outermost view of this kind paint: nested ones skip their paint events and are
 * drawn through paintSubview, and setNeedsDisplay asks that outermost view for the repaint.
 */
#include "cells/CellPaintedView.h"

#include <QPainter>

#include <algorithm>

namespace ambrix {

CellPaintedView::CellPaintedView(QWidget* parent) : QWidget(parent)
{
    // Unpainted areas show what lies behind the view.
    setAttribute(Qt::WA_TranslucentBackground);
}

bool CellPaintedView::isPaintedByAncestor() const
{
    for (const QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (qobject_cast<const CellPaintedView*>(ancestor)) {
            return true;
        }
        // The search stops at a window, so a view in a window of its own paints itself.
        if (ancestor->isWindow()) {
            break;
        }
    }
    return false;
}

void CellPaintedView::setNeedsDisplay()
{
    QWidget* painter = this;
    // Keeps climbing past the first match, since only the outermost painted view within the window
    // paints.
    for (QWidget* ancestor = parentWidget(); ancestor && !painter->isWindow(); ancestor = ancestor->parentWidget()) {
        if (qobject_cast<CellPaintedView*>(ancestor)) {
            painter = ancestor;
        }
    }
    painter->update();
}

void CellPaintedView::setAlphaValue(double alpha)
{
    if (alpha != alphaValue_) {
        alphaValue_ = alpha;
        setNeedsDisplay();
    }
}

void CellPaintedView::paintEvent(QPaintEvent*)
{
    if (isPaintedByAncestor() || alphaValue_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(std::clamp(alphaValue_, 0.0, 1.0));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintContent(painter);
}

void CellPaintedView::paintSubview(QPainter& painter, CellPaintedView* subview)
{
    if (!subview || subview->isHidden() || subview->alphaValue() <= 0) {
        return;
    }
    painter.save();
    // Opacities multiply down the tree; an alpha above 1 counts as 1.
    painter.setOpacity(painter.opacity() * std::min(1.0, subview->alphaValue()));
    painter.translate(subview->pos());
    subview->paintContent(painter);
    painter.restore();
}

} // namespace ambrix
