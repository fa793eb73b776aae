#pragma once

#include "controls/GlassEffectView.h"

class QPainter;

namespace ambrix {

// The glass of a folder tile and the merge plate of an app tile. Its opacity, corner radius, tint
// and transform live on its layer; the tile paints it with the rest of the cell (so the jiggle
// turns it), and it paints itself only when it stands alone (a drag image).
class TileGlassView : public GlassEffectView {
    Q_OBJECT

public:
    explicit TileGlassView(QWidget* parent = nullptr);
    ~TileGlassView() override;

    // Points the layer's frame at the widget's geometry (anchor at the centre) without animation.
    void syncLayerFrame();
    // Paints the glass with its presented values, in the parent's coordinates.
    void paintInParent(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ambrix
