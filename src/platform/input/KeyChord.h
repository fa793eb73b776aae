#pragma once

#include <QHashFunctions>
#include <Qt>

namespace ambrix::platform {

// A key with the modifiers held with it, in Qt's terms: `key` is a Qt::Key, `modifiers` holds
// Shift, Control, Alt and Meta (the Super key), plus KeypadModifier when the key is one of the
// numeric keypad's. Other modifier bits are not part of a chord.
struct KeyChord {
    int key = 0;
    Qt::KeyboardModifiers modifiers;

    static constexpr Qt::KeyboardModifiers chordModifiers = Qt::ShiftModifier | Qt::ControlModifier
        | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;

    KeyChord() = default;
    KeyChord(int key, Qt::KeyboardModifiers modifiers)
        : key(key)
        , modifiers(modifiers & chordModifiers)
    {
    }

    bool isValid() const { return key != 0 && key != Qt::Key_unknown; }
    bool isKeypad() const { return modifiers.testFlag(Qt::KeypadModifier); }

    friend bool operator==(const KeyChord& a, const KeyChord& b)
    {
        return a.key == b.key && a.modifiers == b.modifiers;
    }
    friend bool operator!=(const KeyChord& a, const KeyChord& b) { return !(a == b); }
};

inline size_t qHash(const KeyChord& chord, size_t seed = 0)
{
    return qHashMulti(seed, chord.key, chord.modifiers.toInt());
}

} // namespace ambrix::platform
