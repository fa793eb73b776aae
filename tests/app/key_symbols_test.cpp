/*
 * Tests the key glyph and name functions: specialKeySymbol, specialKeyName, isSpecialKey, keyText,
 * capitalizedWords, displaySymbols and modifierKeys, and also DisplaySymbol's equality and
 * hashing. A single table drives the first test, one row per key and keypad flag. The later tests
 * check the keycap mark on keypad glyphs, text forms of keys, keycap lists for whole chords, and
 * hashing in both Qt and standard containers.
 */
#include "app/KeySymbols.h"

#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

using namespace ambrix;

namespace {

// One row of the table: the key, whether it comes from the keypad, the glyph expected, and the
// identifier expected.
struct SymbolCase {
    int key;
    bool keypad;
    const char16_t* symbol;
    const char* name;
};

// The glyph table, key by key. An empty name marks a key without a glyph of its own.
const SymbolCase symbolCases[] = {
    {Qt::Key_Return, false, u"\u21A9", "return"},
    {Qt::Key_Backspace, false, u"\u232B", "delete"},
    {Qt::Key_Delete, false, u"\u2326", "forward delete"},
    {Qt::Key_End, false, u"\u2198", "end"},
    {Qt::Key_Escape, false, u"\u238B", "escape"},
    {Qt::Key_Help, false, u"?\u20DD", "help"},
    {Qt::Key_Home, false, u"\u2196", "home"},
    {Qt::Key_Space, false, u"\u2423", "space"},
    {Qt::Key_Tab, false, u"\u21E5", "tab"},
    {Qt::Key_PageUp, false, u"\u21DE", "page up"},
    {Qt::Key_PageDown, false, u"\u21DF", "page down"},
    {Qt::Key_Up, false, u"\u2191", "up arrow"},
    {Qt::Key_Right, false, u"\u2192", "right arrow"},
    {Qt::Key_Down, false, u"\u2193", "down arrow"},
    {Qt::Key_Left, false, u"\u2190", "left arrow"},
    {Qt::Key_F1, false, u"F1", "f1"},
    {Qt::Key_F12, false, u"F12", "f12"},
    {Qt::Key_F20, false, u"F20", "f20"},
    {Qt::Key_0, true, u"0\u20E3", "keypad 0"},
    {Qt::Key_5, true, u"5\u20E3", "keypad 5"},
    {Qt::Key_9, true, u"9\u20E3", "keypad 9"},
    {Qt::Key_Clear, true, u"\u2612\u20E3", "keypad clear"},
    {Qt::Key_Period, true, u".\u20E3", "keypad decimal"},
    {Qt::Key_Slash, true, u"/\u20E3", "keypad divide"},
    {Qt::Key_Enter, true, u"\u21A9\u20E3", "keypad enter"},
    {Qt::Key_Equal, true, u"=\u20E3", "keypad equals"},
    {Qt::Key_Minus, true, u"-\u20E3", "keypad minus"},
    {Qt::Key_Asterisk, true, u"*\u20E3", "keypad multiply"},
    {Qt::Key_Plus, true, u"+\u20E3", "keypad plus"},
    // A keypad key without a keypad glyph reads as the main keyboard's key.
    {Qt::Key_Home, true, u"\u2196", "home"},
    // Keys without a glyph of their own fall back to Return's glyph.
    {Qt::Key_A, false, u"\u21A9", ""},
    {Qt::Key_5, false, u"\u21A9", ""},
    {Qt::Key_Clear, false, u"\u21A9", ""},
    {Qt::Key_Enter, false, u"\u21A9", ""},
    {Qt::Key_F21, false, u"\u21A9", ""},
    {Qt::Key_Insert, false, u"\u21A9", ""},
    {Qt::Key_VolumeUp, false, u"\u21A9", ""},
    {Qt::Key_unknown, false, u"\u21A9", ""},
};

} // namespace

TEST(KeySymbols, EveryKeyOfTheTableHasItsGlyphAndIdentifier)
{
    // The key is traced in hexadecimal together with its keypad flag, so a failing row can be
    // found in the table.
    for (const SymbolCase& entry : symbolCases) {
        SCOPED_TRACE(QStringLiteral("key 0x%1 keypad %2").arg(entry.key, 0, 16).arg(entry.keypad).toStdString());
        EXPECT_EQ(specialKeySymbol(entry.key, entry.keypad), QString::fromUtf16(entry.symbol));
        EXPECT_EQ(specialKeyName(entry.key, entry.keypad), QString::fromLatin1(entry.name));
        // A key counts as special exactly when its row has a name; the rows without one expect
        // Return's glyph as a fallback.
        EXPECT_EQ(isSpecialKey(entry.key, entry.keypad), entry.name[0] != '\0');
    }
}

TEST(KeySymbols, KeypadKeysWearAKeycapThatTheirMainKeysDoNot)
{
    // A keypad glyph is the main key's character with U+20E3 appended.
    EXPECT_EQ(specialKeySymbol(Qt::Key_5, true), QStringLiteral("5") + QChar(0x20E3));
    EXPECT_EQ(specialKeySymbol(Qt::Key_Enter, true), QString(QChar(0x21A9)) + QChar(0x20E3));
    EXPECT_EQ(specialKeySymbol(Qt::Key_Return, false), QString(QChar(0x21A9)));
    // Keypad Enter differs from Return only by that appended mark.
    EXPECT_NE(specialKeySymbol(Qt::Key_Enter, true), specialKeySymbol(Qt::Key_Return, false));
    // Space shows a glyph that Linux fonts carry, not a private-use character.
    const QString space = specialKeySymbol(Qt::Key_Space);
    ASSERT_EQ(space.size(), 1);
    EXPECT_EQ(space.at(0).unicode(), 0x2423);
}

TEST(KeySymbols, KeyTextIsTheIdentifierOrTheTypedCharacter)
{
    // keyText gives the identifier for a special key and the lower-case typed character otherwise;
    // key 0 gives an empty string.
    EXPECT_EQ(keyText(Qt::Key_Space), QStringLiteral("space"));
    EXPECT_EQ(keyText(Qt::Key_5, true), QStringLiteral("keypad 5"));
    EXPECT_EQ(keyText(Qt::Key_K), QStringLiteral("k"));
    EXPECT_EQ(keyText(Qt::Key_5), QStringLiteral("5"));
    // Insert has no identifier in the table, yet keyText still gives it a text.
    EXPECT_EQ(keyText(Qt::Key_Insert), QStringLiteral("Ins"));
    EXPECT_TRUE(keyText(0).isEmpty());
    // Each word gets an upper-case first letter and a lower-case rest, and runs of blanks are kept
    // as they are.
    EXPECT_EQ(capitalizedWords(QStringLiteral("page up")), QStringLiteral("Page Up"));
    EXPECT_EQ(capitalizedWords(QStringLiteral("f12")), QStringLiteral("F12"));
    EXPECT_EQ(capitalizedWords(QStringLiteral("kEYPAD  enter")), QStringLiteral("Keypad  Enter"));
}

TEST(KeySymbols, KeycapsListModifiersByTheirLinuxNamesThenTheKey)
{
    // A modifier keycap has a name and, in these cases, only Shift has a symbol as well. The key
    // keycap carries the capitalized identifier and its glyph.
    const QList<DisplaySymbol> altSpace = displaySymbols(Qt::Key_Space, Qt::AltModifier);
    const QList<DisplaySymbol> expectedAltSpace = {{QStringLiteral("Alt"), QString()},
                                                   {QStringLiteral("Space"), QStringLiteral("\u2423")}};
    EXPECT_EQ(altSpace, expectedAltSpace);

    // All four modifier bits come out in the fixed order Ctrl, Alt, Shift, Super, then the key; K
    // has no glyph.
    const QList<DisplaySymbol> all = displaySymbols(
        Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const QList<DisplaySymbol> expectedAll = {{QStringLiteral("Ctrl"), QString()},
                                              {QStringLiteral("Alt"), QString()},
                                              {QStringLiteral("Shift"), QStringLiteral("\u21E7")},
                                              {QStringLiteral("Super"), QString()},
                                              {QStringLiteral("K"), QString()}};
    EXPECT_EQ(all, expectedAll);
    // No name of another system's keys is left in the table.
    for (const ModifierKey& modifier : modifierKeys()) {
        for (const char* foreign : {"Option", "Command", "Control", "\u2325", "\u2318", "\u2303"}) {
            EXPECT_FALSE(modifier.name.contains(QString::fromUtf8(foreign))) << foreign;
            EXPECT_FALSE(modifier.symbol.contains(QString::fromUtf8(foreign))) << foreign;
        }
    }

    // The keypad flag gets no keycap of its own: two entries, with the key named "Keypad Enter"
    // and wearing the keypad glyph.
    const QList<DisplaySymbol> keypad = displaySymbols(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_EQ(keypad.size(), 2);
    EXPECT_EQ(keypad[1], (DisplaySymbol{QStringLiteral("Keypad Enter"), QStringLiteral("\u21A9\u20E3")}));

    // Key 0 yields no keycaps at all, even with a modifier set.
    EXPECT_TRUE(displaySymbols(0, Qt::AltModifier).isEmpty());
}

TEST(KeySymbols, DisplaySymbolsAreEqualAndHashAlikeOnlyWhenBothFieldsAgree)
{
    const DisplaySymbol option{QStringLiteral("Option"), QStringLiteral("\u2325")};
    const DisplaySymbol same{QStringLiteral("Option"), QStringLiteral("\u2325")};
    const DisplaySymbol otherSymbol{QStringLiteral("Option"), QString()};
    const DisplaySymbol swapped{QStringLiteral("\u2325"), QStringLiteral("Option")};
    EXPECT_EQ(option, same);
    EXPECT_NE(option, otherSymbol);
    EXPECT_NE(option, swapped);
    EXPECT_EQ(qHash(option), qHash(same));
    // The fields are combined in order, so swapping them changes the hash.
    EXPECT_NE(qHash(option), qHash(swapped));

    // Two equal values collapse into one entry in both a QSet and a std::unordered_set, so the
    // standard hash is usable with DisplaySymbol too.
    QSet<DisplaySymbol> set{option, same, otherSymbol};
    EXPECT_EQ(set.size(), 2);
    std::unordered_set<DisplaySymbol> standardSet{option, same, swapped};
    EXPECT_EQ(standardSet.size(), 2u);
}
