#pragma once

#include "app/NamedImage.h"

#include <QPainterPath>
#include <QStringList>

namespace ambrix {

// The stroke weight of a symbol, like the weight of the text it stands beside.
enum class SymbolWeight { regular, medium, semibold, bold, heavy, black };

// The small set of symbol glyphs the application draws itself: "lock", "wifi.slash",
// "info.circle.fill", "exclamationmark.triangle.fill", "xmark.octagon.fill", "xmark", "minus".
// Symbols are template images: one shape, drawn in the colour asked for.
class SystemSymbols {
public:
    SystemSymbols() = delete;

    static QStringList names();
    static bool contains(const QString& name);
    // The symbol as an image; null for an unknown name.
    static NamedImage image(const QString& name, SymbolWeight weight = SymbolWeight::regular);
    // The symbol's outline fitted into a square `box`; empty for an unknown name. Cut-outs (the
    // "i" of the filled circle) are holes in the path.
    static QPainterPath path(const QString& name, const QRectF& box, SymbolWeight weight = SymbolWeight::regular);
};

} // namespace ambrix
