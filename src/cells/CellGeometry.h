#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QRandomGenerator;

namespace ambrix::CellGeometry {

// The geometry of cells and tiles as pure functions. Frames are y-up, measured from the
// bottom-left corner of their parent's bounds; views flip them once (platform/ui/FlippedGeometry.h).

// Nearest integer, halves away from zero (30.5 → 31, −0.5 → −1).
double roundHalfAwayFromZero(double x);
// A length snapped to whole device pixels: round(x × scale) / scale.
double pixelRounded(double x, double scale);

// The frames of a cell of `size`: its tile above the label area, the title line and the editor.
struct CellFrames {
    qreal labelHeight = 0;
    qreal inset = 0;
    QRectF tile;
    QRectF title;
    QRectF editor;
};
// `labelLineHeight` is the title font's bounding-box height (rounded up here).
CellFrames cellFrames(const QSizeF& size, qreal itemSide, qreal labelLineHeight);

// Where the title's text sits inside the title frame: centred, as wide as the text but never
// wider than the frame. Zero for an empty text (textWidth ≤ 0 with empty text).
QRectF titleTextFrame(const QRectF& titleFrame, qreal textWidth, bool textEmpty);
// Whether a press at `point` hits the title: its text frame grown by 6 points left and right and
// 2 above and below.
bool titleHit(const QRectF& textFrame, const QPointF& point);

// Whether a pointer movement from `start` to `point` starts a drag (4 points or more).
bool startsDrag(const QPointF& start, const QPointF& point);
// Where the pointer holds the tile, from the tile frame's origin, each axis clamped to the tile
// (coordinate-free: pass the frame and the point in the same coordinates).
// With no press point, the tile's centre.
QPointF dragGrabOffset(const QRectF& tileFrame, const std::optional<QPointF>& pressPoint);

// The app tile of side min(width, height).
struct AppTileGeometry {
    qreal side = 0;
    qreal iconSide = 0;
    qreal cornerRadius = 0;
    qreal buttonEdge = 0;
    QRectF buttonFrame;
};
// Nothing for a tile without area.
std::optional<AppTileGeometry> appTileGeometry(const QSizeF& size);

// The folder tile.
struct FolderTileGeometry {
    qreal side = 0;
    qreal glassSide = 0;
    qreal glassCornerRadius = 0;
    qreal highlightCornerRadius = 0;
    QRectF glassFrame;
};
std::optional<FolderTileGeometry> folderTileGeometry(const QSizeF& size);

// The 3 × 3 previews inside a glass of side `glassSide`, on whole pixels of `scale`.
struct FolderPreviewGeometry {
    qreal icon = 0;
    qreal gap = 0;
    qreal inset = 0;
    qreal pitch = 0;
};
FolderPreviewGeometry folderPreviewGeometry(qreal glassSide, qreal scale);
// The frame of the preview at `position` (0 = top left, 8 = bottom right, 9 and later at the
// hidden tenth slot below the grid), in the glass's y-up coordinates.
QRectF folderPreviewFrame(const FolderPreviewGeometry& geometry, int position, qreal scale);
// Opacity of the preview at `position`: 1 for the first nine, else 0.
double folderPreviewOpacity(int position);

// The icon view's bounds with infinite or NaN origins made 0 and bad or negative sizes made 0.
QRectF safeBounds(const QRectF& bounds);
// The question-mark badge: a square of 0.4 × the shorter side, centred, on whole points.
QRectF badgeFrame(const QRectF& bounds);
// The badge's symbol point size snapped to whole device pixels; nothing when p or s is not > 0.
std::optional<qreal> snappedBadgePointSize(qreal pointSize, qreal scale);

// One start of the uninstall-mode jiggle. All ranges are closed.
struct JiggleParameters {
    static constexpr double minOffset = 0.0, maxOffset = 0.03;
    static constexpr double minAngle = 0.024, maxAngle = 0.030;
    static constexpr double minRotationDuration = 0.105, maxRotationDuration = 0.125;
    static constexpr double minBounce = 0.8, maxBounce = 1.4;
    static constexpr double minBounceDuration = 0.12, maxBounceDuration = 0.145;

    double offset = 0;
    double angle = 0;
    double rotationDuration = 0;
    double bounce = 0;
    double bounceDuration = 0;

    // Draws offset, angle, rotation duration, bounce and bounce duration, in this order.
    static JiggleParameters draw(QRandomGenerator& random);
};

} // namespace ambrix::CellGeometry
