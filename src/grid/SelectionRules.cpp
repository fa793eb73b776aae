/*
 * Pure index arithmetic for moving a keyboard selection over cells laid out row by row,
 * gridDivisor(columns) to a row. step moves within one page, isAtPageEdge tells when a move would
 * leave it, and acrossPageEdge picks the cell on the page reached.
 */
#include "grid/SelectionRules.h"

#include "grid/GridGeometry.h"

#include <algorithm>

namespace ambrix::SelectionRules {

std::optional<int> step(int i, int n, int columns, SelectionDirection direction)
{
    const int c = gridDivisor(columns);
    const int row = i / c;
    switch (direction) {
    case SelectionDirection::left:
        return i - 1 >= 0 ? std::optional<int>(i - 1) : std::nullopt;
    case SelectionDirection::right:
        return i + 1 < n ? std::optional<int>(i + 1) : std::nullopt;
    case SelectionDirection::up:
        return row > 0 ? std::optional<int>(std::min((row - 1) * c + i % c, n - 1)) : std::nullopt;
    case SelectionDirection::down:
        // A move into a short last row lands on its last cell: with c = 4 and n = 10, down from 6
        // gives 8 + 2 = 10, clamped to 9.
        return (row + 1) * c < n ? std::optional<int>(std::min((row + 1) * c + i % c, n - 1)) : std::nullopt;
    }
    return std::nullopt;
}

bool isAtPageEdge(int i, int n, int columns, SelectionDirection direction)
{
    const int c = gridDivisor(columns);
    switch (direction) {
    case SelectionDirection::left: return i == 0;
    case SelectionDirection::right: return i == n - 1;
    case SelectionDirection::up: return i < c;
    // The last row starts at ((n - 1) / c) * c: with n = 10 and c = 4, that is 8, so cells 8 and 9
    // are on the bottom edge.
    case SelectionDirection::down: return i >= ((n - 1) / c) * c;
    }
    return false;
}

std::optional<int> acrossPageEdge(int i, int m, int columns, SelectionDirection direction)
{
    if (m <= 0) {
        return std::nullopt;
    }
    const int c = gridDivisor(columns);
    switch (direction) {
    case SelectionDirection::left: return m - 1;
    case SelectionDirection::right: return 0;
    // Keeps the column in the target's last row: with m = 6, c = 4 and i = 3, it gives 4 + 3 = 7,
    // clamped to 5.
    case SelectionDirection::up: return std::min(((m - 1) / c) * c + i % c, m - 1);
    case SelectionDirection::down: return std::min(i % c, m - 1);
    }
    return std::nullopt;
}

} // namespace ambrix::SelectionRules
