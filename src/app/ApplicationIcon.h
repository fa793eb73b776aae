#pragma once

#include <QIcon>

namespace ambrix {

// The application's icon on its windows, for taskbars and window switchers (_NET_WM_ICON): the
// picture of the desktop entry's icon at 16, 32, 48, 64 and 128 pixels. Each size is read only
// when a window first asks for it.
QIcon applicationIcon();

} // namespace ambrix
