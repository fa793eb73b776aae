/*
 * Finds the grid that hosts a widget by walking up its parent chain, and gives tiles that grid's
 * services, or the standard ones when no ancestor implements the host interface.
 */
#include "cells/LaunchpadCellHost.h"

#include "cells/AppTileMenu.h"

#include <QWidget>

namespace ambrix {

LaunchpadCellHost* LaunchpadCellHost::enclosing(const QWidget* view)
{
    for (QWidget* ancestor = view ? view->parentWidget() : nullptr; ancestor; ancestor = ancestor->parentWidget()) {
        // dynamic_cast rather than qobject_cast, because LaunchpadCellHost is a plain interface
        // and not a QObject class.
        if (auto* host = dynamic_cast<LaunchpadCellHost*>(ancestor)) {
            return host;
        }
    }
    return nullptr;
}

const AppTileServices& LaunchpadCellHost::tileServicesFor(const QWidget* view)
{
    if (const LaunchpadCellHost* host = enclosing(view)) {
        return host->tileServices();
    }
    return AppTileServices::standardServices();
}

} // namespace ambrix
