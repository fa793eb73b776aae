#pragma once

#include "platform/anim/Layer.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace ambrix {

// A translucent glass backdrop with rounded corners, painted by GlassPainter in its tint. Its
// opacity, corner radius and tint live on a layer so that they can be animated; the widget paints
// the layer's presented values.
//
// The alpha affects the glass only, not the child widgets: the search bar keeps its glass at 1,
// and the page dots sit beside their glass rather than inside it.
class GlassEffectView : public QWidget {
    Q_OBJECT

public:
    explicit GlassEffectView(QWidget* parent = nullptr);

    platform::Layer& layer() { return layer_; }
    const platform::Layer& layer() const { return layer_; }

    // The model opacity of the glass.
    double alpha() const { return layer_.opacity(); }
    // Sets the opacity at once; a fade that was running stops where it is set.
    void setAlpha(double alpha);
    // The opacity on screen now.
    double presentedAlpha() const { return layer_.presentation().opacity; }

    qreal cornerRadius() const { return layer_.cornerRadius(); }
    void setCornerRadius(qreal radius);
    QColor tintColor() const { return layer_.backgroundColor(); }
    void setTintColor(const QColor& tint);

    // The view that fills the glass; owned by the glass view.
    QWidget* contentView() const { return contentView_; }
    void setContentView(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::Layer layer_;
    QPointer<QWidget> contentView_;
};

} // namespace ambrix
