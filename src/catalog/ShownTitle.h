#pragma once

#include <QString>
#include <QStringView>

namespace ambrix {

// The longest part of a name, an alias or a folder's name that is ever laid out as text, sorted
// by or made into search keys, in UTF-16 code units. Names come from bundles, backups, imports
// and pastes, and may be megabytes long; text layout, elision, transliteration and collation
// keys all cost more than the text's length, and the grid lays its titles out on the main thread.
// A cell shows a couple of dozen characters of its title; no real name comes near this.
inline constexpr qsizetype maxTitleLength = 256;

// How much of the start of `text` to keep so that it takes at most `limit` UTF-16 units: the
// whole text when it fits; else up to the last boundary of a user-perceived character (grapheme
// cluster) within the limit, so that neither a surrogate pair, nor a letter and its marks, nor a
// joined emoji or a flag is split. A single character longer than the limit is cut inside, but
// never between the halves of a surrogate pair. Only the text near the cut is examined, whatever
// the length. The models' titles, their search keys and the rename fields are all cut here.
// Safe on any thread.
qsizetype titleCut(QStringView text, qsizetype limit = maxTitleLength);

// `text` itself (shared, not copied) when it fits maxTitleLength; else its start as titleCut()
// keeps it.
QString boundedTitle(const QString& text);

// What committing a rename field stores for a title whose whole text is `stored`: the typed
// text, unless it is exactly the cut form of a longer stored title, left as the field was given
// it. The field never held the rest, and committing it untouched must not throw the rest away.
QString committedTitle(const QString& typed, const QString& stored);

} // namespace ambrix
