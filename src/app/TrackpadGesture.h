#pragma once

namespace ambrix {

// The kind of a pinch, passed with every pinch begin, progress and end.
enum class TrackpadGesture {
    pinchIn = 0,  // brings the launcher in
    pinchOut = 1, // takes it away
};

} // namespace ambrix
