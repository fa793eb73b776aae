#pragma once

#include "controls/GlassEffectView.h"
#include "controls/NonAnimatingTextLayer.h"
#include "platform/anim/Layer.h"
#include "platform/anim/TimingFunction.h"

#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace ambrix {

// The views of an opened folder that the grid makes once and reuses for every folder: the
// rounded outline that clips the panel (OpenedFolderClipView), the glass inside it
// (OpenedFolderBlurView) and the folder's name floating above the panel (FolderFloatingTitleView).
//
// Their frames are model values of a layer, y-up in their parent's coordinates; the widgets
// follow what the layer presents (so a moving outline is painted where the animation has it),
// while hit tests read the model frame.

// A view whose place is the frame of its layer, flipped into its parent's Qt coordinates on every
// change and every frame of an animation.
class FolderLayerBackedView : public QWidget {
    Q_OBJECT

public:
    explicit FolderLayerBackedView(QWidget* parent = nullptr);

    platform::Layer& layer() { return layer_; }
    const platform::Layer& layer() const { return layer_; }
    // The model frame, y-up in the parent.
    QRectF modelFrame() const { return layer_.frame(); }
    // Sets the frame without animating.
    void setModelFrame(const QRectF& frame);
    double alpha() const { return layer_.opacity(); }
    void setAlpha(double alpha);
    // Places the widget where the layer is presented now.
    virtual void syncPresentation();

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::Layer layer_;
};

// The outline of the panel: a rounded view that clips the glass inside it. Its frame is the
// panel's frame (or, while the panel grows or shrinks, the animated one).
class OpenedFolderClipView : public FolderLayerBackedView {
    Q_OBJECT

public:
    explicit OpenedFolderClipView(QWidget* parent = nullptr);

    // A press on the panel outside its cells (its edges around the rows); the press goes no
    // further, so it never reaches the grid behind.
    std::function<void(QMouseEvent* event)> onMouseDown;

    qreal cornerRadius() const { return layer().cornerRadius(); }
    qreal presentedCornerRadius() const { return layer().presentation().cornerRadius; }
    // Frame and corner radius at once, without animating; identity transform and opacity 1.
    void applyFrame(const QRectF& frame, qreal cornerRadius);
    void syncPresentation() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The glass of the panel, painted inside the rounded outline of the clip view around it. Its
// frame is y-up in the clip view; the glass keeps the panel's size while the outline moves.
class OpenedFolderBlurView : public GlassEffectView {
    Q_OBJECT

public:
    static const QString cornerRadiusKey; // "folder.glass.cornerRadius"

    explicit OpenedFolderBlurView(QWidget* parent = nullptr);

    // y-up in the clip view.
    QRectF modelFrame() const { return frame_; }
    void applyFrame(const QRectF& frame, qreal cornerRadius);
    void animateCornerRadius(qreal from, qreal to, double duration, const platform::TimingFunction& timing);
    // Places the widget for the clip view's presented height.
    void syncPlacement();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF frame_;
    // The glass's picture while the panel moves.
    QPixmap moving_;
};

// The folder's name above the panel, in the large title font with a soft shadow. A click on it
// starts renaming the folder.
class FolderFloatingTitleView : public FolderLayerBackedView {
    Q_OBJECT

public:
    explicit FolderFloatingTitleView(QWidget* parent = nullptr);

    std::function<void()> onClick;
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    // Shows `title`.
    void updateText();
    void syncPresentation() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateTextFrame();

    NonAnimatingTextLayer textLayer_;
    QString title_;
};

} // namespace ambrix
