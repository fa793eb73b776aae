#pragma once

#include "platform/input/HotKeyBackend.h"

#include <QSet>

#include <map>

namespace ambrix::platform {

// A hot-key backend driven by hand, for tests: it records what is grabbed and delivers
// synthetic key events the way the X11 backend does. Events of a chord that is not grabbed
// are not delivered, as the window system would send them to another program.
class FakeHotKeyBackend final : public HotKeyBackend {
public:
    struct KeyEvent {
        KeyChord chord;
        RawHotKeyEvent::Type type;
        std::uint32_t time;
    };

    bool isAvailable() const override { return available_; }
    QString unavailableReason() const override;
    bool grab(int id, const KeyChord& chord) override;
    void ungrab(int id) override;

    void setAvailable(bool available) { available_ = available; }
    // Marks a chord as held by another program: grabbing it fails.
    void setTakenByOtherProgram(const KeyChord& chord, bool taken);

    bool isGrabbed(const KeyChord& chord) const;
    QList<KeyChord> grabbedChords() const;

    // Each call delivers one batch, as one read of the connection would. Time stamps count up
    // by themselves.
    void press(const KeyChord& chord);
    void release(const KeyChord& chord);
    // A key held long enough to repeat: the release and press pair with one time stamp.
    void autoRepeat(const KeyChord& chord);
    // Any batch, with the caller's time stamps.
    void send(const std::vector<KeyEvent>& batch);
    std::uint32_t nextTime() { return ++time_; }

private:
    bool available_ = true;
    QSet<KeyChord> taken_;
    std::map<int, KeyChord> grabs_;
    std::uint32_t time_ = 1000;
};

} // namespace ambrix::platform
