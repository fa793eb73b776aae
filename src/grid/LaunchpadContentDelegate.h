#pragma once

#include "cells/AppTileMenu.h"

namespace ambrix {

class LaunchpadDataManager;

// What the grid reads from the controller that hosts it: the display model (search hand-over,
// sort menus, rescans) and the services its tiles hand on to their menus. The grid keeps its
// delegate weakly: the host clears it before it goes away.
class LaunchpadContentDelegate {
public:
    virtual ~LaunchpadContentDelegate() = default;

    virtual LaunchpadDataManager& dataManager() = 0;
    // The standard ones unless the host was handed others.
    virtual const AppTileServices& tileServices() const { return AppTileServices::standardServices(); }
};

} // namespace ambrix
