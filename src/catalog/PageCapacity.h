#pragma once

namespace ambrix {

class AppState;

// Cells on one page: the settings' columns × rows (each already at least 1 and bounded, so the
// product neither overflows nor falls below 1). Every part of the catalogue that places or
// counts cells on pages asks here, so that the sync and the display model agree on it.
int pageCapacity(const AppState& state);

} // namespace ambrix
