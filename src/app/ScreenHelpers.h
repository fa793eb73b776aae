#pragma once

#include <QRectF>

#include <optional>

class QScreen;

namespace ambrix {

// The screen the launcher opens on, according to the "LaunchShowOn" setting; none without screens.
QScreen* targetScreen();

} // namespace ambrix
