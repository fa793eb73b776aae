#pragma once

#include "platform/input/KeyChord.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ambrix::platform {

// One key event of a grabbed chord as the window system reported it.
struct RawHotKeyEvent {
    enum class Type { press, release };
    int grabId = 0;
    Type type = Type::press;
    // The window system's time stamp in milliseconds. An auto-repeat is reported as a release
    // and a press of the same key carrying the same time stamp.
    std::uint32_t time = 0;
};

// What a window system offers for global hot keys: session-wide grabs of key chords, and the
// key events of those chords. A backend reports events in batches, one batch per read of its
// connection, on the thread that owns it (the main thread). GlobalHotKeys is its only user.
class HotKeyBackend {
public:
    using Sink = std::function<void(const std::vector<RawHotKeyEvent>&)>;

    virtual ~HotKeyBackend() = default;

    virtual bool isAvailable() const = 0;
    // Why the backend is unavailable (empty when it is available).
    virtual QString unavailableReason() const = 0;
    // Grabs `chord` for the whole session under `id`. False when it cannot: unavailable, a key
    // that the keyboard lacks, or a chord that another program holds. A failed grab holds nothing.
    virtual bool grab(int id, const KeyChord& chord) = 0;
    virtual void ungrab(int id) = 0;

    void setSink(Sink sink) { sink_ = std::move(sink); }

protected:
    void deliver(const std::vector<RawHotKeyEvent>& batch)
    {
        if (sink_ && !batch.empty()) {
            sink_(batch);
        }
    }

private:
    Sink sink_;
};

// The X11 backend over its own xcb connection to $DISPLAY (unavailable when that fails).
std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend();
// A backend that grabs nothing, for sessions without X11 (Wayland, offscreen).
std::unique_ptr<HotKeyBackend> makeUnavailableHotKeyBackend(const QString& reason);

} // namespace ambrix::platform
