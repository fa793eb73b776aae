#pragma once

// The contrast ratio of two colours as WCAG 2 defines it: 4.5:1 is the least for text, 3:1 for
// the edges of controls.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ambrix::test {

inline double luminance(const QColor& color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace ambrix::test
