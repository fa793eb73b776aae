#pragma once

namespace ambrix {

class CatalogStore;
class LaunchpadDataManager;

// What the grid reads from the controller that hosts it: the display model (search hand-over,
// sort menus) and the store whose scan a rescan starts. The grid keeps its delegate weakly: the
// host clears it before it goes away.
class LaunchpadContentDelegate {
public:
    virtual ~LaunchpadContentDelegate() = default;

    virtual LaunchpadDataManager& dataManager() = 0;
    virtual CatalogStore& catalogStore() = 0;
};

} // namespace ambrix
