#pragma once

#include "system/TrackpadGesture.h"

#include <functional>

namespace ambrix {

// The pinch-gesture and F4 key taps.
//
// Stand-in: it keeps its running state and the three gesture callbacks; the taps are not built
// yet. Its operations are virtual so that tests can record the calls made on it.
class InputEventMonitor {
public:
    static InputEventMonitor& shared();

    InputEventMonitor() = default;
    virtual ~InputEventMonitor() = default;
    InputEventMonitor(const InputEventMonitor&) = delete;
    InputEventMonitor& operator=(const InputEventMonitor&) = delete;

    virtual void startMonitoring();
    virtual void stopMonitoring();
    bool isMonitoring() const { return monitoring_; }

    // Called from the taps when a pinch is recognised, moves on (progress 0 to 1) and ends.
    std::function<void(TrackpadGesture)> onGestureBegan;
    std::function<void(TrackpadGesture, double progress)> onGestureProgress;
    std::function<void(TrackpadGesture, double progress)> onGestureCompleted;

private:
    bool monitoring_ = false;
};

} // namespace ambrix
