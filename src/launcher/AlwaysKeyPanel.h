#pragma once

#include "platform/anim/Layer.h"

#include <QPointer>
#include <QWidget>

namespace ambrix {

class PanelLayerView;

// The launcher's full-screen panel: a frameless top-level window, kept off the taskbar, that can
// always become the key window (it takes typing for the search field and the title editors).
//
// It holds two views that fill it — the background and, above it, the grid's content — and one
// layer for each, which the window controller animates (opacity, and the content's scale about
// the middle). Widgets cannot be scaled or faded as a whole, so while a layer is not at rest a
// view above the two paints them, frame by frame, with the layers' presented values, and hides
// again once the animation is over. It paints what the views show at that frame, not a picture
// kept from when the animation began: a layout that lands mid-fade is seen at once, and no
// full-screen picture is made before the first frame. Clicks always reach the live views, placed
// where the layers' model values put them. Main thread only.
class AlwaysKeyPanel : public QWidget {
    Q_OBJECT

public:
    explicit AlwaysKeyPanel(QWidget* parent = nullptr);
    ~AlwaysKeyPanel() override;

    void setBackgroundView(QWidget* view);
    void setContentView(QWidget* view);
    QWidget* backgroundView() const { return backgroundView_; }
    QWidget* contentView() const { return contentView_; }

    platform::Layer& backgroundLayer() { return backgroundLayer_; }
    const platform::Layer& backgroundLayer() const { return backgroundLayer_; }
    platform::Layer& contentLayer() { return contentLayer_; }
    const platform::Layer& contentLayer() const { return contentLayer_; }

    // Whether the layers' opacity is painted as it is (a compositing desktop blends the panel with
    // what lies below) or snapped to fully opaque (without a compositor there is nothing to blend
    // with; the timings and the scale still run).
    void setBlendsOpacity(bool blends);
    bool blendsOpacity() const { return blendsOpacity_; }

    // Paints the views through their layers when either layer is animating or away from its
    // rest state (opacity 1, no transform); otherwise shows the live views as they are.
    void updatePresentation();
    // Whether the views are painted through their layers now (see updatePresentation).
    bool isPaintingThroughLayers() const;
    // Whether the layers ask for that now.
    bool needsLayerView() const;

signals:
    // The window manager (Alt+F4, a close button of the desktop) asked the panel to close. The
    // panel stays as it is; its controller decides how the launcher goes away.
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitViews();

    QPointer<QWidget> backgroundView_;
    QPointer<QWidget> contentView_;
    PanelLayerView* layerView_ = nullptr;
    platform::Layer backgroundLayer_;
    platform::Layer contentLayer_;
    bool blendsOpacity_ = true;
};

} // namespace ambrix
