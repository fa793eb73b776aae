#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>

namespace ambrix::platform {

// The one conversion between the launcher's y-up coordinates and Qt's global coordinates.
//
// The launcher's geometry rules are written with the origin at the lower-left corner of the first
// screen (the main display) and y growing upwards; Qt places the origin at the top-left of the
// virtual desktop with y growing downwards, and the first screen need not sit at Qt's origin.
// Every rectangle or point that crosses between the two goes through this type; no other code
// flips a y coordinate by hand.
class ScreenCoordinates {
public:
    // No screen: y-up and top-left coincide except for the direction of y (a first screen of
    // height 0 at the origin).
    ScreenCoordinates() = default;
    // `firstScreenTopLeftFrame` is the first screen's frame in Qt's global coordinates.
    explicit ScreenCoordinates(const QRectF& firstScreenTopLeftFrame);
    // Coordinates relative to the main display alone (its top-left corner at the origin), as a
    // rectangle reported "with the origin at the top left of the main display" uses them.
    static ScreenCoordinates forMainDisplayHeight(double height);

    QRectF toYUp(const QRectF& topLeftRect) const;
    QRectF toTopLeft(const QRectF& yUpRect) const;
    QPointF toYUp(const QPointF& topLeftPoint) const;
    QPointF toTopLeft(const QPointF& yUpPoint) const;

    // The pointer's position names a pixel, not a geometric point: the pixel at Qt's (x, y)
    // covers y .. y+1 downwards, so in y-up terms its lower-left corner is one unit lower.
    // Converting it this way keeps the pointer on the top row of a screen inside that screen's
    // frame (whose upper edge is excluded), and the bottom row at y = 0 inside it too.
    QPointF pixelToYUp(const QPoint& topLeftPixel) const;
    QPoint pixelToTopLeft(const QPointF& yUpPixel) const;

    bool operator==(const ScreenCoordinates&) const = default;

private:
    double originX_ = 0.0;
    // Qt's y of the first screen's lower edge, where y-up's 0 lies.
    double baseline_ = 0.0;
};

} // namespace ambrix::platform
