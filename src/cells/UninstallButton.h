#pragma once

#include "platform/anim/Layer.h"

#include <QAbstractButton>

class QPainter;

namespace ambrix {

// The small delete button in an app tile's top-left corner in uninstall mode. Its opacity and
// scale live on its layer (the tile springs them); the tile paints it as part of the tile, and it
// paints itself only when it stands alone. Its opacity is its alpha.
class UninstallButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit UninstallButton(QWidget* parent = nullptr);
    ~UninstallButton() override;

    platform::Layer& layer() { return layer_; }
    const platform::Layer& layer() const { return layer_; }

    // Draws the button's picture into `rect` (its own coordinates), without the layer's values.
    static void drawPicture(QPainter& painter, const QRectF& rect);
    // Paints the button with its presented opacity and scale, in the parent's coordinates.
    void paintInParent(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Layer layer_;
};

} // namespace ambrix
