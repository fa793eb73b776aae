#pragma once

#include <QWidget>

class QPainter;

namespace ambrix {

// A view of the grid cells whose looks are painted from its animation layers. A cell paints its
// whole subtree itself, so the jiggle's turn and bounce and the tiles' scale and opacity apply to
// the picture as a whole while the widgets stay where the model puts them (hit testing reads the
// model geometry). A view of this kind paints itself only when it stands alone (no ancestor of
// this kind), for example a drag preview floating over the grid.
class CellPaintedView : public QWidget {
    Q_OBJECT

public:
    explicit CellPaintedView(QWidget* parent = nullptr);

    // Paints the view and its painted subviews in the view's own coordinates (top-left origin).
    virtual void paintContent(QPainter& painter) = 0;

    // Whether an ancestor paints this view.
    bool isPaintedByAncestor() const;
    // Asks whoever paints this view to paint it again.
    void setNeedsDisplay();

    // The view's opacity, applied to everything it paints (its subviews included).
    double alphaValue() const { return alphaValue_; }
    void setAlphaValue(double alpha);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Paints a visible subview at its place: `painter` is moved to the subview's origin.
    static void paintSubview(QPainter& painter, CellPaintedView* subview);

private:
    double alphaValue_ = 1.0;
};

} // namespace ambrix
