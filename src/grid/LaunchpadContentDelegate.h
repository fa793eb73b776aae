#pragma once

#include "cells/AppTileMenu.h"

class QPointF;
class QUrl;

namespace ambrix {

class LaunchpadDataManager;

// What the grid reads from the controller that hosts it: the display model (search hand-over,
// sort menus, rescans), the services its tiles hand on to their menus, and the Dock a dragged
// tile is handed to. The grid keeps its delegate weakly: the host clears it before it goes away.
class LaunchpadContentDelegate {
public:
    virtual ~LaunchpadContentDelegate() = default;

    virtual LaunchpadDataManager& dataManager() = 0;
    // The standard ones unless the host was handed others.
    virtual const AppTileServices& tileServices() const { return AppTileServices::standardServices(); }
    // A tile's hand-over ended over the Dock at `globalPoint` (Qt global coordinates) without any
    // receiver taking it: keeps the application in the Dock; true when it did. The Dock lives
    // above the grid; without one nothing is kept.
    virtual bool dropAppOnDock(const QPointF& globalPoint, const QUrl& appURL)
    {
        static_cast<void>(globalPoint);
        static_cast<void>(appURL);
        return false;
    }
};

} // namespace ambrix
