#pragma once

#include "grid/GridCellStandIn.h"

namespace ambrix {

// The cell type the grid places, pools and pushes its flags into.
using GridCell = GridCellStandIn;

} // namespace ambrix
