#pragma once

#include <QPointF>
#include <QTransform>

namespace ambrix::platform {

// A layer's own 2-D transform kept in its parts: scale, then rotation, then translation, all
// about the layer's anchor point. Keeping the parts (rather than a matrix) lets a transform
// animate the way a user sees it move: each part is interpolated on its own, so a turn from −a
// to +a passes through the upright pose and a scale from 0.94 to 1 never shears.
//
// A positive rotation turns +x towards +y: counter-clockwise on screen in y-up coordinates,
// clockwise in Qt's y-down coordinates.
struct LayerTransform {
    QPointF translation;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double rotation = 0.0; // radians

    static LayerTransform identity() { return {}; }
    static LayerTransform scaling(double s) { return scaling(s, s); }
    static LayerTransform scaling(double sx, double sy);
    static LayerTransform translated(double tx, double ty);
    static LayerTransform rotated(double radians);
    // A turn by `radians` about `center` (given in the anchor-relative coordinates the transform
    // works in), expressed as a rotation followed by the translation that keeps `center` still.
    static LayerTransform rotated(double radians, const QPointF& center);

    bool isIdentity() const;

    // The matrix in Qt's convention (row vectors: p' = p · M), mapping anchor-relative points.
    QTransform toMatrix() const;
    // Splits an affine matrix without shear into its parts. A matrix with shear keeps its
    // translation, the length of its first row as scaleX and the remaining determinant as scaleY.
    static LayerTransform fromMatrix(const QTransform& matrix);

    bool operator==(const LayerTransform&) const = default;
};

} // namespace ambrix::platform
