#include "platform/ui/MenuBarAlpha.h"

namespace ambrix::platform {

bool canSetMenuBarAlpha()
{
    return false;
}

void setMenuBarAlpha(double alpha)
{
    (void)alpha;
}

} // namespace ambrix::platform
