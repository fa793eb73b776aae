#include "cells/LaunchpadCellHost.h"

#include <QWidget>

namespace ambrix {

LaunchpadCellHost* LaunchpadCellHost::enclosing(const QWidget* view)
{
    for (QWidget* ancestor = view ? view->parentWidget() : nullptr; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* host = dynamic_cast<LaunchpadCellHost*>(ancestor)) {
            return host;
        }
    }
    return nullptr;
}

} // namespace ambrix
