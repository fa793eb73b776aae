#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace ambrix::PreferencesArtwork {

// The pictures of the preference pages, drawn by code at any size.

// A row icon: a rounded square in the row's colour with a white glyph. An unknown name draws a
// grey square.
void drawRowIcon(QPainter& painter, const QRectF& rect, const QString& name);

// A tab button's image ("General", "Interface", "Apps", "Advanced", "Info"): a one-colour shape in
// `color`, like a template image.
void drawTabSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

} // namespace ambrix::PreferencesArtwork
