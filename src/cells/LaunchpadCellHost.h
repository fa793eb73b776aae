#pragma once

#include "app/SettingsEnums.h"

class QWidget;

namespace ambrix {

class LaunchpadGroupView;
struct AppTileServices;

// What a cell and its tile ask of the grid that shows them. The grid content view implements it;
// a cell finds it as the nearest ancestor widget that implements it, and skips the call when there
// is none (a cell on its own, a drag preview).
class LaunchpadCellHost {
public:
    virtual ~LaunchpadCellHost() = default;

    // A long press on a tile: every tile starts to jiggle and offers its delete button.
    virtual void enterUninstallMode() = 0;
    // The primary action of a folder cell.
    virtual void openFolder(LaunchpadGroupView* cell, IconPrimaryActionSource source) = 0;
    // Whether the grid has already finished the current drag itself (the drop was handled), so the
    // cell's pointer release must not end it a second time.
    virtual bool draggingEnded() const = 0;
    // Starts an application rescan that was put off while a title was being edited.
    virtual void runDeferredApplicationRescan() = 0;
    // What the tiles' menus and title edits use: the display model, the Dock, the uninstaller,
    // the file manager.
    virtual const AppTileServices& tileServices() const = 0;

    // The nearest ancestor of `view` (the view itself excluded) that is a cell host; null when none.
    static LaunchpadCellHost* enclosing(const QWidget* view);
    // The tile services of the host around `view`; the standard ones when there is none.
    static const AppTileServices& tileServicesFor(const QWidget* view);
};

} // namespace ambrix
