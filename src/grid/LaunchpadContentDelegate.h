#pragma once

class QPointF;
class QUrl;

namespace ambrix {

class CatalogStore;
class LaunchpadDataManager;

// What the grid reads from the controller that hosts it: the display model (search hand-over,
// sort menus), the store whose scan a rescan starts, and the Dock a dragged tile is handed to. The grid keeps its delegate weakly: the
// host clears it before it goes away.
class LaunchpadContentDelegate {
public:
    virtual ~LaunchpadContentDelegate() = default;

    virtual LaunchpadDataManager& dataManager() = 0;
    virtual CatalogStore& catalogStore() = 0;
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
