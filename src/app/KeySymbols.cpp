/*
 * Maps Qt key codes to the names and glyphs that the shortcut guide shows. keypadKey and mainKey
 * are two lookup tables, and specialKey picks between them. keyText chooses a special key's
 * identifier, else a lower-case printable character, else Qt's own key name. displaySymbols turns
 * the held modifiers, in modifierKeys order, and then the key into keycaps, and shortcutText joins
 * the keycaps' names with "+".
 */
#include "app/KeySymbols.h"

#include <QKeySequence>
#include <QStringList>

#include <optional>

namespace ambrix {

namespace {

// The Unicode combining enclosing keycap: appended after a glyph, it draws a key frame around that
// glyph.
constexpr char16_t enclosingKeycap = u'\u20E3';

// The name is a string literal, converted with fromLatin1 only when asked for.
struct SpecialKey {
    const char* name;
    QString symbol;
};

QString keycap(const QString& text)
{
    return text + QChar(enclosingKeycap);
}

std::optional<SpecialKey> keypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        static const char* const names[] = {"keypad 0", "keypad 1", "keypad 2", "keypad 3", "keypad 4",
                                            "keypad 5", "keypad 6", "keypad 7", "keypad 8", "keypad 9"};
        // Keypad digits arrive as Key_0 to Key_9, so Key_5 gives names[5], "keypad 5", with a
        // framed "5".
        return SpecialKey{names[key - Qt::Key_0], keycap(QString(QChar(key)))};
    }
    switch (key) {
    case Qt::Key_Clear: return SpecialKey{"keypad clear", keycap(QStringLiteral("\u2612"))};
    case Qt::Key_Period: return SpecialKey{"keypad decimal", keycap(QStringLiteral("."))};
    case Qt::Key_Slash: return SpecialKey{"keypad divide", keycap(QStringLiteral("/"))};
    case Qt::Key_Enter:
    // Enter and Return from the keypad both read as the keypad's Enter key.
    case Qt::Key_Return: return SpecialKey{"keypad enter", keycap(QStringLiteral("\u21A9"))};
    case Qt::Key_Equal: return SpecialKey{"keypad equals", keycap(QStringLiteral("="))};
    case Qt::Key_Minus: return SpecialKey{"keypad minus", keycap(QStringLiteral("-"))};
    case Qt::Key_Asterisk: return SpecialKey{"keypad multiply", keycap(QStringLiteral("*"))};
    case Qt::Key_Plus: return SpecialKey{"keypad plus", keycap(QStringLiteral("+"))};
    default: return std::nullopt;
    }
}

std::optional<SpecialKey> mainKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20) {
        static const char* const names[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",  "f9",  "f10",
                                            "f11", "f12", "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20"};
        // Key_F1 to Key_F20 are consecutive, so Key_F5 gives names[4], "f5", and the symbol "F5".
        return SpecialKey{names[key - Qt::Key_F1], QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1)};
    }
    switch (key) {
    case Qt::Key_Return: return SpecialKey{"return", QStringLiteral("\u21A9")};
    // Backspace takes the identifier "delete" and Delete takes "forward delete", so the guide
    // shows them as "Delete" and "Forward Delete".
    case Qt::Key_Backspace: return SpecialKey{"delete", QStringLiteral("\u232B")};
    case Qt::Key_Delete: return SpecialKey{"forward delete", QStringLiteral("\u2326")};
    case Qt::Key_End: return SpecialKey{"end", QStringLiteral("\u2198")};
    case Qt::Key_Escape: return SpecialKey{"escape", QStringLiteral("\u238B")};
    case Qt::Key_Help: return SpecialKey{"help", QStringLiteral("?\u20DD")};
    case Qt::Key_Home: return SpecialKey{"home", QStringLiteral("\u2196")};
    // U+2423 OPEN BOX: every Linux font set has it, unlike a private-use glyph.
    case Qt::Key_Space: return SpecialKey{"space", QStringLiteral("\u2423")};
    case Qt::Key_Tab: return SpecialKey{"tab", QStringLiteral("\u21E5")};
    case Qt::Key_PageUp: return SpecialKey{"page up", QStringLiteral("\u21DE")};
    case Qt::Key_PageDown: return SpecialKey{"page down", QStringLiteral("\u21DF")};
    case Qt::Key_Up: return SpecialKey{"up arrow", QStringLiteral("\u2191")};
    case Qt::Key_Right: return SpecialKey{"right arrow", QStringLiteral("\u2192")};
    case Qt::Key_Down: return SpecialKey{"down arrow", QStringLiteral("\u2193")};
    case Qt::Key_Left: return SpecialKey{"left arrow", QStringLiteral("\u2190")};
    default: return std::nullopt;
    }
}

// A keypad key that has no keypad glyph of its own (its arrows, Home, End…) reads as the
// main keyboard's key.
std::optional<SpecialKey> specialKey(int key, bool keypad)
{
    // The keypad flag counts only when the keypad table knows the key: keypad Up is not there and
    // reads as "up arrow".
    if (keypad) {
        if (auto found = keypadKey(key)) {
            return found;
        }
    }
    return mainKey(key);
}

} // namespace

bool isSpecialKey(int key, bool keypad)
{
    return specialKey(key, keypad).has_value();
}

QString specialKeySymbol(int key, bool keypad)
{
    if (auto found = specialKey(key, keypad)) {
        return found->symbol;
    }
    // displaySymbols asks for a glyph only after isSpecialKey, so this fallback never reaches the
    // guide's keycaps.
    return QStringLiteral("\u21A9");
}

QString specialKeyName(int key, bool keypad)
{
    if (auto found = specialKey(key, keypad)) {
        return QString::fromLatin1(found->name);
    }
    return {};
}

QString keyText(int key, bool keypad)
{
    // No key, or a key Qt could not identify, gives empty text, and displaySymbols then drops the
    // key's keycap.
    if (key == 0 || key == Qt::Key_unknown) {
        return {};
    }
    if (auto found = specialKey(key, keypad)) {
        return QString::fromLatin1(found->name);
    }
    // Printable keys carry their upper-case character code, so Key_K (0x4B) gives "K", lowered to
    // "k".
    if (key > 0x20 && key <= 0xffff) {
        const QChar character(static_cast<char16_t>(key));
        if (character.isPrint()) {
            return QString(character).toLower();
        }
    }
    // Any other key, including codes above 0xFFFF, takes Qt's portable key name.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QString capitalizedWords(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    // Only the first character after whitespace is raised, so "keypad 5" becomes "Keypad 5" and
    // "f5" becomes "F5".
    for (QChar& character : result) {
        if (character.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            character = character.toUpper();
            wordStart = false;
        }
    }
    return result;
}

const QList<ModifierKey>& modifierKeys()
{
    // Built once on first call. Its order is the order of the keycaps and of the names in
    // shortcutText.
    static const QList<ModifierKey> keys{
        {Qt::ControlModifier, QStringLiteral("Ctrl"), QString()},
        {Qt::AltModifier, QStringLiteral("Alt"), QString()},
        {Qt::ShiftModifier, QStringLiteral("Shift"), QStringLiteral("\u21E7")},
        {Qt::MetaModifier, QStringLiteral("Super"), QString()},
    };
    return keys;
}

QList<DisplaySymbol> displaySymbols(int key, Qt::KeyboardModifiers modifiers)
{
    QList<DisplaySymbol> symbols;
    // With no key, held modifiers give no keycaps either.
    if (key == 0 || key == Qt::Key_unknown) {
        return symbols;
    }
    for (const ModifierKey& modifier : modifierKeys()) {
        if (modifiers.testFlag(modifier.modifier)) {
            symbols.append({modifier.name, modifier.symbol});
        }
    }
    // KeypadModifier is not in modifierKeys, so it adds no keycap and only picks the keypad table.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const QString text = keyText(key, keypad);
    if (text.isEmpty()) {
        return symbols;
    }
    // Alt+Space gives ("Alt", no glyph) and then ("Space", "␣"). Alt+K gives ("Alt") and then
    // ("K", no glyph).
    if (isSpecialKey(key, keypad)) {
        symbols.append({capitalizedWords(text), specialKeySymbol(key, keypad)});
    } else {
        symbols.append({capitalizedWords(text), QString()});
    }
    return symbols;
}

QString shortcutText(int key, Qt::KeyboardModifiers modifiers)
{
    const QList<DisplaySymbol> symbols = displaySymbols(key, modifiers);
    if (symbols.isEmpty()) {
        return {};
    }
    QStringList names;
    for (const DisplaySymbol& symbol : symbols) {
        names.append(symbol.name);
    }
    // Ctrl+Shift+F5 gives "Ctrl+Shift+F5", since Shift's glyph is not part of the text.
    return names.join(u'+');
}

} // namespace ambrix
