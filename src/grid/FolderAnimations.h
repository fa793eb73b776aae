#pragma once

#include "catalog/LaunchpadApp.h"
#include "controls/NonAnimatingTextLayer.h"
#include "platform/anim/Layer.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <vector>

namespace ambrix {

// What the opened folder's movements are made of: the proxies that fly between the folder tile's
// previews and the panel's cells, the view that hosts them for one movement, and the effect that
// shrinks and fades the grid behind the panel. All geometry is y-up in the grid view.

// Where one application's icon and label are in the panel.
struct FolderAnimationGeometry {
    QRectF iconFrame;
    QRectF titleFrame;
};

// One flying application: an icon and a label, each a layer inside the proxy's own layer (their
// frames relative to the proxy's origin, y-up). Lives for one movement.
class FolderAnimationProxyLayer {
public:
    FolderAnimationProxyLayer(const LaunchpadApp& app, qreal contentsScale);
    FolderAnimationProxyLayer(const FolderAnimationProxyLayer&) = delete;
    FolderAnimationProxyLayer& operator=(const FolderAnimationProxyLayer&) = delete;

    platform::Layer& layer() { return layer_; }
    platform::Layer& iconLayer() { return iconLayer_; }
    platform::Layer& titleLayer() { return titleLayer_; }
    const QImage& icon() const { return icon_; }
    QString title() const { return titleText_.string(); }

    // Paints the proxy as presented now into a painter set up for the host (Qt coordinates of a
    // host `hostHeight` high).
    void paint(QPainter& painter, qreal hostHeight);

private:
    platform::Layer layer_;
    platform::Layer iconLayer_;
    platform::Layer titleLayer_;
    QImage icon_;
    NonAnimatingTextLayer titleText_;
};

// What one movement does with one application; frames y-up in the grid view.
struct FolderProxyItem {
    std::shared_ptr<FolderAnimationProxyLayer> proxy;
    QString appId;
    QRectF startIconFrame;
    QRectF startTitleFrame;
    FolderAnimationGeometry end;
    double startIconOpacity = 1;
    double endIconOpacity = 1;
    double startTitleOpacity = 0;
    double endTitleOpacity = 1;
};

// Covers the grid view during one movement and paints its proxies; clicks pass through it.
class FolderAnimationProxyHostView : public QWidget {
    Q_OBJECT

public:
    explicit FolderAnimationProxyHostView(QWidget* parent = nullptr);
    ~FolderAnimationProxyHostView() override;

    void addProxy(const std::shared_ptr<FolderAnimationProxyLayer>& proxy);
    const std::vector<std::shared_ptr<FolderAnimationProxyLayer>>& proxies() const { return proxies_; }

    // Paints every proxy as presented now (also what paintEvent does).
    void paintProxies(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::shared_ptr<FolderAnimationProxyLayer>> proxies_;
};

// Paints a view of the grid behind the panel scaled about its centre and faded, from a layer
// (transform and opacity) that the folder's movements animate. The view itself keeps its place
// and its input; only its picture changes.
class FolderBaseEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    static const QString opacityKey;   // "folder.base.opacity"
    static const QString transformKey; // "folder.base.transform"

    explicit FolderBaseEffect(QObject* parent = nullptr);
    ~FolderBaseEffect() override;

    platform::Layer& layer() { return layer_; }
    // Whether it shows the view as it is (scale 1, opacity 1, nothing running).
    bool isIdentity() const;

protected:
    void draw(QPainter* painter) override;

private:
    platform::Layer layer_;
    // The view's picture while it moves: taken on the movement's first frame and reused until
    // the movement ends, so a frame scales one picture instead of painting the whole view again.
    QPixmap moving_;
    QPoint movingOffset_;
};

} // namespace ambrix
