#pragma once

#include "platform/anim/TimingFunction.h"

#include <QColor>
#include <QFont>
#include <QPointF>

namespace ambrix {

// The frame rates animations may run at, in frames per second.
struct FrameRateRange {
    float minimum = 60.0f;
    float maximum = 120.0f;
    float preferred = 120.0f;

    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

// A drop shadow for text. The offset is in y-up coordinates (negative y is below the text).
struct LabelShadow {
    QColor color;
    qreal blurRadius = 0.0;
    QPointF offset;

    // The offset in Qt's y-down widget coordinates.
    QPointF qtOffset() const { return {offset.x(), -offset.y()}; }
};

// Constants that the launcher's animations and labels share. Never instantiated; every value is
// made on its first use and kept for the run. Main thread only.
class LaunchpadConfig {
public:
    LaunchpadConfig() = delete;

    // The one variable value: the launcher window rewrites it before each show from the screen's
    // highest refresh rate.
    static FrameRateRange& frameRateRange();
    // Ease-in-ease-out, used by the icon animations of the cells.
    static const platform::TimingFunction& timingFunction();

    // Text sizes are those of the title 1 (22), large title (26) and body (13) text styles. They are
    // logical pixel sizes: a point of those text styles is one logical pixel on screen, while a Qt
    // point is 1/72 inch and would make the text a third larger than the layout around it.
    static const QFont& titleFont();      // regular
    static const QFont& largeTitleFont(); // regular
    static const QFont& labelFont();      // semibold

    static const LabelShadow& labelShadow();

    static constexpr int titleTextSize = 22;
    static constexpr int largeTitleTextSize = 26;
    static constexpr int bodyTextSize = 13;

    // The application's system font at a text size and weight (helper for the fonts above and for
    // views that need another style's size).
    static QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
};

} // namespace ambrix
