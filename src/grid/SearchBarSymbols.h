#pragma once

#include "app/NamedImage.h"

#include <QPainterPath>

namespace ambrix {

// The three glyphs of the search bar, drawn here as template images (one shape, drawn in the
// tint asked for): the magnifier ("Search"), the settings button's three dots ("More") and the
// filled circle with a cross that clears the query ("xmark.circle.fill"). When the asset
// catalogue or the system symbols provide an image of that name, it is used instead.
class SearchBarSymbols {
public:
    SearchBarSymbols() = delete;

    static NamedImage searchImage();
    static NamedImage moreImage();
    static NamedImage clearImage();

    // The drawn outlines fitted into a square `box` (for the images above).
    static QPainterPath magnifierPath(const QRectF& box);
    static QPainterPath ellipsisPath(const QRectF& box);
    static QPainterPath clearCirclePath(const QRectF& box);
};

} // namespace ambrix
