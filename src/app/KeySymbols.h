#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <Qt>

#include <functional>

namespace ambrix {

// One key of a shortcut as the guide shows it: the key's name and its glyph (possibly empty).
struct DisplaySymbol {
    QString name;
    QString symbol;

    friend bool operator==(const DisplaySymbol& a, const DisplaySymbol& b)
    {
        return a.name == b.name && a.symbol == b.symbol;
    }
    friend bool operator!=(const DisplaySymbol& a, const DisplaySymbol& b) { return !(a == b); }
};

// Combines the name, then the symbol.
inline size_t qHash(const DisplaySymbol& value, size_t seed = 0)
{
    return qHashMulti(seed, value.name, value.symbol);
}

// Keys are Qt::Key values. Keys of the numeric keypad arrive as the main keyboard's keys
// (Qt::Key_5, Qt::Key_Enter…) with Qt::KeypadModifier; `keypad` says that a key is one of those.

// Whether the key is one of the named special keys: the keys without a printable character
// that have a glyph of their own (Return, arrows, F1 to F20, the keypad keys…).
bool isSpecialKey(int key, bool keypad = false);

// The glyph of a special key; any other key gives "↩", the glyph of Return.
QString specialKeySymbol(int key, bool keypad = false);

// The identifier of a special key, in lower-case words ("space", "page up", "keypad 5"), or an
// empty text for any other key.
QString specialKeyName(int key, bool keypad = false);

// The text of a key: the identifier of a special key, else the character that the key types
// (lower case), else Qt's name for the key; empty for no key.
QString keyText(int key, bool keypad = false);

// The first letter of every word in upper case, the rest in lower case ("page up" → "Page Up").
QString capitalizedWords(const QString& text);

// A modifier key as Linux keyboards and desktops name it, with the glyph printed on the key
// where there is one (only Shift has one that every keyboard shows).
struct ModifierKey {
    Qt::KeyboardModifier modifier;
    QString name;
    QString symbol;
};

// The one table of modifier names, in the order a shortcut names them: Ctrl, Alt, Shift, Super
// (Qt's Meta is the Super key here). The recorder, the guide's keycaps and the menus all read it.
const QList<ModifierKey>& modifierKeys();

// The keycaps of a shortcut: one per modifier in the order of `modifierKeys`, then one for the
// key. A special key shows its capitalised identifier and its glyph; any other key its
// capitalised text and no glyph. No key gives no keycaps.
QList<DisplaySymbol> displaySymbols(int key, Qt::KeyboardModifiers modifiers);

// The shortcut as one line of text, the keycaps' names joined by "+" ("Alt+Space",
// "Ctrl+Shift+F5"); empty for no key.
QString shortcutText(int key, Qt::KeyboardModifiers modifiers);

} // namespace ambrix

template <>
struct std::hash<ambrix::DisplaySymbol> {
    size_t operator()(const ambrix::DisplaySymbol& value) const noexcept { return ambrix::qHash(value); }
};
