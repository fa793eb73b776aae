#pragma once

#include "platform/anim/Layer.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace ambrix {

// A plain coloured cover (the dimming behind an opened folder or behind the preferences) that
// keeps clicks and scrolling from reaching what lies under it: a left press is reported through
// `onMouseDown`; releases, the other buttons, context-menu requests and the wheel stop here.
// Its colour and opacity live on a layer, so a fade can be animated.
class OverlayView : public QWidget {
    Q_OBJECT

public:
    explicit OverlayView(QWidget* parent = nullptr);

    std::function<void(QMouseEvent* event)> onMouseDown;

    platform::Layer& layer() { return layer_; }
    const platform::Layer& layer() const { return layer_; }
    QColor backgroundColor() const { return layer_.backgroundColor(); }
    void setBackgroundColor(const QColor& color);
    double alpha() const { return layer_.opacity(); }
    void setAlpha(double alpha);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    platform::Layer layer_;
};

} // namespace ambrix
