#pragma once

#include "catalog/LaunchpadGroup.h"
#include "cells/TileView.h"
#include "platform/anim/Layer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>

class QMenu;

namespace ambrix {

class TileGlassView;

// The tile of a cell that shows a folder: a rounded glass square with up to nine miniature icons
// of the folder's applications in a 3 × 3 grid (the first nine in display order), a keyboard
// highlight, a growth of the glass while a dragged tile hovers it as a merge target, and the
// folder menu (Open, Rename, Ungroup).
//
// Previews are layers keyed by application id: a reorder moves them, an application that stays
// keeps its layer and image, and every icon request carries a token so that a slow answer never
// overwrites a newer one.
class LaunchpadFolderView : public TileView {
    Q_OBJECT

public:
    static constexpr double mergeScale = 1.24;
    static constexpr double mergeDuration = 0.18;
    static constexpr int visiblePreviewCount = 9;

    // One preview: its layer (frame in the content view's Qt coordinates) and its picture.
    struct PreviewIcon {
        platform::Layer layer;
        QImage image;
    };

    // Where the folder's parts are on screen, for the opened folder's animations.
    struct PreviewFrames {
        // Application id → frame of its preview, in window coordinates (hidden ones included).
        QHash<QString, QRectF> iconFrames;
        QRectF glassFrame;
        qreal cornerRadius = 0;
    };

    explicit LaunchpadFolderView(LaunchpadGroupPtr group, QWidget* parent = nullptr);
    ~LaunchpadFolderView() override;

    const LaunchpadGroupPtr& group() const { return group_; }
    TileGlassView* glassView() const { return glassView_; }
    QWidget* contentView() const { return contentView_; }

    // Application ids in display order for which preview layers exist.
    const QStringList& previewIconOrder() const { return previewIconOrder_; }
    // The preview of an application; null when it has none.
    const PreviewIcon* previewIcon(const QString& appId) const;
    // The token of the latest icon request of an application (null when none).
    QUuid previewIconToken(const QString& appId) const { return previewIconTokens_.value(appId); }

    bool isHighlight() const { return isHighlight_; }
    void setHighlight(bool on) { isHighlight_ = on; }
    bool isPressed() const { return isPressed_; }
    void setPressed(bool on) { isPressed_ = on; }
    bool isDraggingMerge() const { return isDraggingMerge_; }
    void setDraggingMerge(bool on) { isDraggingMerge_ = on; }

    void showHighlight();
    void hideHighlight();
    // Grows the glass (merge target) or shrinks it back, from the scale shown now.
    void updateMergeScale();

    // After new group values: refills the previews, rebuilding their layers when the folder's
    // applications or their order changed.
    void refreshPreviews();
    // Reloads the previews when an application of the folder has one of the URLs (all for an
    // empty list).
    void reloadPreviewIcons(const QList<QUrl>& urls);
    PreviewFrames previewIconFrames();
    // A detached copy of the tile (glass and previews) at `frame`, for a drag image.
    QWidget* makeDragSnapshot(const QRectF& frame, double opacity);

    // Places glass, content view, previews and highlight for the tile's size.
    void layoutTile();

    // The folder menu; none while the tile is pressed.
    QMenu* menuForEvent() override;
    QMenu* makeFolderMenu();
    void openFolder();
    void renameFolder();
    void ungroupFolder();

    void paintContent(QPainter& painter) override;
    // The backing scale used for pictures: at least 2.
    qreal previewScale() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPreviewIcons(qreal glassSide);
    void rebuildPreviewLayers();
    void loadPreviewIcons(bool forceReload);
    void applyPreviewIcon(const QString& appId, const QUuid& token, const QImage& image);
    void configurePreviewLayer(platform::Layer& layer);
    QStringList displayAppIds() const;

    LaunchpadGroupPtr group_;
    TileGlassView* glassView_;
    QWidget* contentView_;
    QHash<QString, std::shared_ptr<PreviewIcon>> previewIconLayers_;
    QStringList previewIconOrder_;
    QHash<QString, QUuid> previewIconTokens_;
    bool isPressed_ = false;
    bool isDraggingMerge_ = false;
    bool isHighlight_ = false;
};

} // namespace ambrix
