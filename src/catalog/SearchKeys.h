#pragma once

#include <QString>

namespace ambrix {

// The two keys that the search compares typed text with: `full` is the name reduced to its
// lower-case word pieces written together, `initials` the first character of each piece.
// Runs of CJK unified ideographs count as their Latin transliteration without tone marks, so a
// Chinese name is found by its pinyin or the initials of its syllables.
struct SearchKeys {
    QString full;
    QString initials;

    bool operator==(const SearchKeys&) const = default;
};

// Full and initials keys of a name, an alias or a file name. Never fails; an empty name gives
// two empty keys. Safe to call on any thread at the same time.
//
// Only two kinds of characters (extended grapheme clusters, judged by their first scalar)
// contribute: ASCII letters and digits, and ideographs from U+4E00 to U+9FFF. Everything else
// (spaces, punctuation, emoji, accented letters written as one scalar, other scripts) is
// dropped and ends the run it interrupts.
SearchKeys makeSearchKeys(const QString& name);

// The same keys, remembered per name: every reload rebuilds every application from the store, and
// its names rarely change between reloads. Safe from any thread; the memory is bounded.
SearchKeys cachedSearchKeys(const QString& name);

} // namespace ambrix
