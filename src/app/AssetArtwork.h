#pragma once

#include "app/IconAppearanceRule.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace ambrix {

// The pictures of the application's asset images, drawn into a square `rect`.
namespace AssetArtwork {

// The status placard while data loads: tiles of a grid appearing one after another.
void drawLoading(QPainter& painter, const QRectF& rect);
// The status placard for a search without matches: an empty magnifier.
void drawSearchEmpty(QPainter& painter, const QRectF& rect);
// The menu-bar item: a template glyph in `color`.
void drawMenuBarIcon(QPainter& painter, const QRectF& rect, const QColor& color);
// The application's icon in one of its variants and forms.
void drawAppIcon(QPainter& painter, const QRectF& rect, AppIconType type, AppIconSuffix suffix);

} // namespace AssetArtwork

} // namespace ambrix
