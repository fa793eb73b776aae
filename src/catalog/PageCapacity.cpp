/*
 * Multiplies the settings' columns per page by rows per page to give one page's cell count.
 */
#include "catalog/PageCapacity.h"

#include "app/AppState.h"

namespace ambrix {

int pageCapacity(const AppState& state)
{
    return state.columnsPerPage() * state.rowsPerPage();
}

} // namespace ambrix
