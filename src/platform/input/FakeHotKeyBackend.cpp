/*
 * Keeps the fake's grabs as a map from grab id to chord, and turns hand-made key events into the
 * raw, id-tagged batches that deliver() passes on. A chord can be grabbed by only one id, and not
 * while it is marked as taken, so tests can make GlobalHotKeys see a grab fail.
 */
#include "platform/input/FakeHotKeyBackend.h"

namespace ambrix::platform {

QString FakeHotKeyBackend::unavailableReason() const
{
    return available_ ? QString() : QStringLiteral("global hot keys are switched off in this test");
}

bool FakeHotKeyBackend::grab(int id, const KeyChord& chord)
{
    if (!available_ || !chord.isValid() || taken_.contains(chord) || isGrabbed(chord)) {
        return false;
    }
    grabs_[id] = chord;
    return true;
}

void FakeHotKeyBackend::ungrab(int id)
{
    grabs_.erase(id);
}

void FakeHotKeyBackend::setTakenByOtherProgram(const KeyChord& chord, bool taken)
{
    if (taken) {
        taken_.insert(chord);
    } else {
        taken_.remove(chord);
    }
}

bool FakeHotKeyBackend::isGrabbed(const KeyChord& chord) const
{
    for (const auto& [id, grabbed] : grabs_) {
        if (grabbed == chord) {
            return true;
        }
    }
    return false;
}

QList<KeyChord> FakeHotKeyBackend::grabbedChords() const
{
    QList<KeyChord> chords;
    for (const auto& [id, chord] : grabs_) {
        chords.append(chord);
    }
    return chords;
}

void FakeHotKeyBackend::press(const KeyChord& chord)
{
    send({{chord, RawHotKeyEvent::Type::press, nextTime()}});
}

void FakeHotKeyBackend::release(const KeyChord& chord)
{
    send({{chord, RawHotKeyEvent::Type::release, nextTime()}});
}

void FakeHotKeyBackend::autoRepeat(const KeyChord& chord)
{
    const std::uint32_t time = nextTime();
    // The release and the press share one time stamp in one batch. This is the pair that
    // GlobalHotKeys::receive folds into a repeated press.
    send({{chord, RawHotKeyEvent::Type::release, time}, {chord, RawHotKeyEvent::Type::press, time}});
}

void FakeHotKeyBackend::send(const std::vector<KeyEvent>& batch)
{
    std::vector<RawHotKeyEvent> raw;
    for (const KeyEvent& event : batch) {
        // Events of a chord that is not grabbed are dropped. grab() refuses a chord that is
        // already held, so at most one id matches.
        for (const auto& [id, chord] : grabs_) {
            if (chord == event.chord) {
                raw.push_back({id, event.type, event.time});
                break;
            }
        }
    }
    deliver(raw);
}

} // namespace ambrix::platform
