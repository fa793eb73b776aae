/*
 * Leaves the menu-bar alpha unapplied: the setter ignores its value.
 */
#include "platform/ui/MenuBarAlpha.h"

namespace ambrix::platform {

void setMenuBarAlpha(double alpha)
{
    (void)alpha;
}

} // namespace ambrix::platform
