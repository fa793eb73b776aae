#pragma once

#include <QList>
#include <QPointF>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>

namespace ambrix::platform {

// Event types and masks of the launcher's event taps.
namespace TapEventType {
constexpr std::uint32_t keyDown = 10;
constexpr std::uint32_t gesture = 29;
constexpr std::uint32_t dockGesture = 30;
constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFEu;
constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFFu;
} // namespace TapEventType

// Gesture phase bits.
namespace GesturePhase {
constexpr std::uint32_t none = 0;
constexpr std::uint32_t began = 1;
constexpr std::uint32_t stationary = 2;
constexpr std::uint32_t changed = 4;
constexpr std::uint32_t ended = 8;
constexpr std::uint32_t cancelled = 16;
} // namespace GesturePhase

// One event that reaches the key tap: a key-down of a tapped key, a Dock gesture event, or the
// news that the tap was disabled.
struct KeyTapEvent {
    std::uint32_t type = TapEventType::keyDown;
    // Key-down: the key and the modifiers held with it.
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    // Dock gesture: its phase and momentum phase, its progress amount and whether that counts
    // positive.
    std::uint32_t phase = GesturePhase::none;
    std::uint32_t momentumPhase = 0;
    double progress = 0.0;
    bool progressPositive = false;
};

// One event that reaches the gesture tap: the fingers on the touchpad (normalized positions,
// 0…1 on each axis) in the phases began, moved or stationary, and the gesture's phase.
struct GestureTapEvent {
    std::uint32_t type = TapEventType::gesture;
    std::uint32_t phase = GesturePhase::none;
    QList<QPointF> touches;
};

// The taps of the session's input: one for touchpad gestures (listen-only) and one for keys and
// the Dock's gesture events, which decides per event whether it goes on (true: swallowed).
//
// On X11 the key tap is a grab of the tapped keys on the root window (the plain key with the
// lock-key variants, never "any modifier", so the same key with Alt stays the window manager's)
// and the gesture tap follows XInput 2.4 pinch gestures on the root window; Dock gesture events
// do not exist there. On Wayland neither can exist and isTrusted() is false.
class EventTaps {
public:
    using KeyHandler = std::function<bool(const KeyTapEvent&)>;
    using GestureHandler = std::function<void(const GestureTapEvent&)>;

    static constexpr std::uint32_t keyDownMask = 1u << TapEventType::keyDown;
    static constexpr std::uint32_t gestureMask = 1u << TapEventType::gesture;
    static constexpr std::uint32_t dockGestureMask = 1u << TapEventType::dockGesture;

    virtual ~EventTaps() = default;

    // Whether this process may tap the session's input (X11: a display is open and it offers
    // XInput 2.2 or later).
    virtual bool isTrusted() const = 0;
    // Creates a tap for the event types in `mask`; false when it cannot be created (nothing is
    // held then). A tap exists until destroyed.
    virtual bool createGestureTap(std::uint32_t mask, GestureHandler handler) = 0;
    virtual void destroyGestureTap() = 0;
    // The tapped keys are those of keyDownMask: F4 alone.
    virtual bool createKeyTap(std::uint32_t mask, KeyHandler handler) = 0;
    virtual void destroyKeyTap() = 0;
    // Turns a tap that the system disabled on again.
    virtual void enableKeyTap() = 0;

    // The system's taps.
    static EventTaps& current();
};

// The X11 taps (untrusted without an X11 display).
std::unique_ptr<EventTaps> makeX11EventTaps();

// Taps that record what is made of them and deliver events by hand, for tests.
class FakeEventTaps final : public EventTaps {
public:
    bool isTrusted() const override { return trusted; }
    bool createGestureTap(std::uint32_t mask, GestureHandler handler) override;
    void destroyGestureTap() override;
    bool createKeyTap(std::uint32_t mask, KeyHandler handler) override;
    void destroyKeyTap() override;
    void enableKeyTap() override { ++keyTapEnables; }

    bool hasGestureTap() const { return gestureHandler_ != nullptr; }
    bool hasKeyTap() const { return keyHandler_ != nullptr; }
    // Delivers an event to the key tap; true when the tap swallowed it. No tap: let through.
    bool sendKey(const KeyTapEvent& event) const;
    void sendGesture(const GestureTapEvent& event) const;

    bool trusted = true;
    bool failGestureTap = false;
    bool failKeyTap = false;
    std::uint32_t gestureMask = 0;
    std::uint32_t keyMask = 0;
    int keyTapEnables = 0;
    int tapsCreated = 0;

private:
    GestureHandler gestureHandler_;
    KeyHandler keyHandler_;
};

} // namespace ambrix::platform
