#pragma once

// The pinch kind lives with the shared services, where the launcher can name it too.
#include "app/TrackpadGesture.h"
