#pragma once

#include "platform/docktile/DockTile.h"

#include <QtPlugin>

#include <memory>

class QMenu;

namespace ambrix::platform {

// What a Dock tile plug-in offers its host. The plug-in library's root object (its Qt plug-in
// instance) implements it; the host calls it on its main thread only.
class DockTilePlugIn {
public:
    virtual ~DockTilePlugIn() = default;

    // A tile when the plug-in starts serving the application's tile, nullptr when it stops.
    // The plug-in keeps the tile only weakly, apart from its own subscriptions while serving.
    virtual void setDockTile(const std::shared_ptr<DockTile>& tile) = 0;
    // Extra entries for the tile's menu; nullptr adds none.
    virtual QMenu* dockMenu() { return nullptr; }
};

} // namespace ambrix::platform

#define AMBRIX_DOCK_TILE_PLUGIN_IID "app.veltrano.Ambrix.DockTilePlugIn/1.0"
Q_DECLARE_INTERFACE(ambrix::platform::DockTilePlugIn, AMBRIX_DOCK_TILE_PLUGIN_IID)
