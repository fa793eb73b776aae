/*
 * Provides the launcher's shared animation and text constants as function-local statics. Each is
 * built on its first call and kept for the rest of the run. Only the frame-rate range is handed
 * out as a mutable reference.
 */
#include "app/LaunchpadConfig.h"

#include <QGuiApplication>

namespace ambrix {

FrameRateRange& LaunchpadConfig::frameRateRange()
{
    // Starts at the struct's defaults (60 minimum, 120 maximum, 120 preferred). Because the
    // reference is mutable, a write through it is seen by every later caller.
    static FrameRateRange range;
    return range;
}

const platform::TimingFunction& LaunchpadConfig::timingFunction()
{
    static const platform::TimingFunction function = platform::TimingFunction::easeInEaseOut();
    return function;
}

QFont LaunchpadConfig::systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

const QFont& LaunchpadConfig::titleFont()
{
    // The application font is read once, at the first call, so a later change to the application
    // font does not reach this or the other cached fonts.
    static const QFont font = systemFont(titleTextSize, QFont::Normal);
    return font;
}

const QFont& LaunchpadConfig::largeTitleFont()
{
    static const QFont font = systemFont(largeTitleTextSize, QFont::Normal);
    return font;
}

const QFont& LaunchpadConfig::labelFont()
{
    static const QFont font = systemFont(bodyTextSize, QFont::DemiBold);
    return font;
}

const LabelShadow& LaunchpadConfig::labelShadow()
{
    static const LabelShadow shadow{QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.26f), 2.0, QPointF(0.0, -1.0)};
    return shadow;
}

} // namespace ambrix
