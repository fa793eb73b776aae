#pragma once

#include <optional>

namespace ambrix {

// The four arrow moves of the keyboard selection.
enum class SelectionDirection { left, right, up, down };

// How the selection steps over a list of cells laid out `columns` to a row, as pure functions.
namespace SelectionRules {

// The index one step from `index` among `count` cells; none at the edge in that direction (there
// is no wrap from one row's end to the next row).
std::optional<int> step(int index, int count, int columns, SelectionDirection direction);

// Whether `index` lies on the page's edge in `direction`, so the move goes on to the next page.
bool isAtPageEdge(int index, int count, int columns, SelectionDirection direction);

// The cell selected on the page reached across an edge: the last cell going left, the first going
// right, the same column of the last row going up and of the first row going down. None when the
// page has no cells.
std::optional<int> acrossPageEdge(int index, int targetCount, int columns, SelectionDirection direction);

} // namespace SelectionRules

} // namespace ambrix
