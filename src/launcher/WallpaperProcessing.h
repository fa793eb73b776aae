#pragma once

#include "app/SettingsEnums.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace ambrix {

// How a desktop picture becomes the launcher's backdrop: a Gaussian blur, a saturation change, an
// affine colour map (each of R, G and B times `colorScale` plus `colorOffset`) and a tint laid
// over the result, in this order. Lengths are in pixels of the output image.
struct WallpaperFilter {
    // Standard deviation of the Gaussian; 0 leaves the picture sharp.
    double blurRadius = 0.0;
    // 0 gives grey, 1 leaves the colours, above 1 makes them more vivid.
    double saturation = 1.0;
    double colorScale = 1.0;
    // Added to each colour channel, on the 0…1 scale.
    double colorOffset = 0.0;
    // Laid over the result with its own alpha; an invalid colour lays nothing.
    QColor tint;

    // A text that tells filters apart, for caching their results.
    QString cacheKey() const;
};

// The blur radius of the wallpaper in points; the filters scale it to pixels.
inline constexpr double kWallpaperBlurRadius = 30.0;
// The saturation of the blurred wallpaper.
inline constexpr double kWallpaperSaturation = 1.6;

// The wallpaper's look: blurred, more vivid and dimmed to 0.6 with a slight lift of the blacks,
// or sharp and dimmed to 0.8.
WallpaperFilter wallpaperFilter(bool blur, double devicePixelRatio);

// The glass materials over the desktop picture: from ultraThin to ultraThick the blur grows and a
// dark tint covers more of the picture. The launcher's background always looks dark, whatever the
// system appearance, so the tints are dark in both appearances.
WallpaperFilter glassFilter(GlassMaterial material, double devicePixelRatio);

// The picture scaled to fill `size` (aspect fill: centred, the overflowing sides cropped), then
// filtered. The blur and the colour work run at a size reduced by a factor that grows with the blur
// radius (the Gaussian is three box blurs there), and the result is scaled up smoothly, so the cost
// is close to one read of the picture and one write of the output. The output has `size` and the
// format RGB32 (opaque); a null picture or an empty size gives a null image.
QImage processWallpaper(const QImage& picture, const QSize& size, const WallpaperFilter& filter);

// The backdrop shown when there is no picture: a dark vertical gradient of blue-greys.
void paintDarkBackdrop(QPainter& painter, const QRectF& rect);

} // namespace ambrix
