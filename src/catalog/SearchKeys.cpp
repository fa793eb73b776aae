#include "catalog/SearchKeys.h"

#include <QHash>

#include <mutex>

#include <unicode/brkiter.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <memory>
#include <mutex>
#include <vector>

namespace ambrix {

namespace {

enum class CharacterKind { ideograph, alphanumeric, other };

struct Run {
    CharacterKind kind;
    int32_t start;
    int32_t end;
};

// Only the first scalar of a character decides its kind. Ideographs outside the unified block
// (extensions, compatibility forms) are deliberately not taken: their readings are unreliable.
CharacterKind kindOf(UChar32 firstScalar)
{
    if (firstScalar >= 0x4E00 && firstScalar <= 0x9FFF) {
        return CharacterKind::ideograph;
    }
    if ((firstScalar >= u'a' && firstScalar <= u'z') || (firstScalar >= u'A' && firstScalar <= u'Z')
        || (firstScalar >= u'0' && firstScalar <= u'9')) {
        return CharacterKind::alphanumeric;
    }
    return CharacterKind::other;
}

// Creating the transliterator loads and compiles large rule tables (about 0.1 s), so it is
// made once, on the first ideograph, and kept for the run. ICU transliterators and break
// iterators must not be used by two threads at once, so every thread works on its own clone;
// only the cloning itself touches the shared prototype, under a lock.
std::mutex prototypeMutex;

const icu::Transliterator* transliteratorPrototype()
{
    static const icu::Transliterator* const prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Latin transliteration of the ideographs, then the combining marks (tones, and any
        // variation selector that came along with an ideograph) are removed.
        icu::Transliterator* created = icu::Transliterator::createInstance(
            icu::UnicodeString(u"Han-Latin; NFD; [:Mn:] Remove; NFC"), UTRANS_FORWARD, status);
        if (U_FAILURE(status)) {
            delete created;
            return static_cast<icu::Transliterator*>(nullptr);
        }
        return created;
    }();
    return prototype;
}

const icu::BreakIterator* characterIteratorPrototype()
{
    static const icu::BreakIterator* const prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::BreakIterator* created = icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) {
            delete created;
            return static_cast<icu::BreakIterator*>(nullptr);
        }
        return created;
    }();
    return prototype;
}

icu::Transliterator* threadTransliterator()
{
    thread_local const std::unique_ptr<icu::Transliterator> own = []() -> std::unique_ptr<icu::Transliterator> {
        const icu::Transliterator* prototype = transliteratorPrototype();
        if (!prototype) {
            return nullptr;
        }
        const std::lock_guard lock(prototypeMutex);
        return std::unique_ptr<icu::Transliterator>(prototype->clone());
    }();
    return own.get();
}

icu::BreakIterator* threadCharacterIterator()
{
    thread_local const std::unique_ptr<icu::BreakIterator> own = []() -> std::unique_ptr<icu::BreakIterator> {
        const icu::BreakIterator* prototype = characterIteratorPrototype();
        if (!prototype) {
            return nullptr;
        }
        const std::lock_guard lock(prototypeMutex);
        return std::unique_ptr<icu::BreakIterator>(prototype->clone());
    }();
    return own.get();
}

// Points the iterator at `length` UTF-16 units without copying them. Returns false when the
// iterator cannot be used, in which case callers treat every code point as one character.
bool setIteratorText(icu::BreakIterator* iterator, const UChar* text, int32_t length)
{
    if (!iterator) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, text, length, &status);
    iterator->setText(&ut, status);
    utext_close(&ut);
    return U_SUCCESS(status);
}

// Calls `visit(start, end)` for each extended grapheme cluster of `text`, in order.
template <typename Visit> void forEachCharacter(const UChar* text, int32_t length, Visit visit)
{
    icu::BreakIterator* iterator = threadCharacterIterator();
    if (setIteratorText(iterator, text, length)) {
        int32_t start = iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
            visit(start, end);
        }
        return;
    }
    for (int32_t start = 0; start < length;) {
        int32_t end = start;
        U16_FWD_1(text, end, length);
        visit(start, end);
        start = end;
    }
}

// The first extended grapheme cluster of a non-empty piece.
QString firstCharacter(const QString& piece)
{
    const char16_t first = piece.at(0).unicode();
    // An ASCII character other than CR is never joined to a following ASCII character.
    if (piece.size() == 1 || (first < 0x80 && first != u'\r' && piece.at(1).unicode() < 0x80)) {
        return piece.left(1);
    }
    int32_t firstEnd = piece.size();
    forEachCharacter(reinterpret_cast<const UChar*>(piece.constData()), static_cast<int32_t>(piece.size()),
                     [&firstEnd](int32_t start, int32_t end) {
                         if (start == 0) {
                             firstEnd = end;
                         }
                     });
    return piece.left(firstEnd);
}

void appendPiece(const QString& piece, SearchKeys& keys)
{
    if (piece.isEmpty()) {
        return;
    }
    keys.full += piece;
    keys.initials += firstCharacter(piece);
}

bool isLetter(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

bool isNumber(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

// Word boundaries inside a run of letters and digits: lower-case to upper-case ("iTerm"), and
// every change between digits and letters ("iTerm2", "1Password", "3D"). A capital followed by
// a lower-case letter never splits, so "HTMLEditor" stays one word.
bool startsNewPiece(UChar32 previous, UChar32 current)
{
    return (u_isULowercase(previous) && u_isUUppercase(current)) || (isNumber(previous) && isLetter(current))
        || (isLetter(previous) && isNumber(current));
}

void appendAlphanumericRun(const UChar* text, const Run& run, SearchKeys& keys)
{
    const auto appendWord = [&](int32_t start, int32_t end) {
        if (end > start) {
            appendPiece(QString(reinterpret_cast<const QChar*>(text + start), end - start).toLower(), keys);
        }
    };
    int32_t pieceStart = run.start;
    UChar32 previous = U_SENTINEL;
    for (int32_t index = run.start; index < run.end;) {
        const int32_t at = index;
        UChar32 scalar;
        U16_NEXT(text, index, run.end, scalar);
        if (previous != U_SENTINEL && startsNewPiece(previous, scalar)) {
            appendWord(pieceStart, at);
            pieceStart = at;
        }
        previous = scalar;
    }
    appendWord(pieceStart, run.end);
}

bool isSplittingSpace(UChar32 c)
{
    return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

void appendIdeographRun(const UChar* text, const Run& run, SearchKeys& keys)
{
    icu::UnicodeString latin(text + run.start, run.end - run.start);
    if (icu::Transliterator* transliterator = threadTransliterator()) {
        transliterator->transliterate(latin);
    }
    // Syllables come out separated by spaces; each is one piece, taken as it is.
    const UChar* buffer = latin.getBuffer();
    const int32_t length = latin.length();
    const auto component = [buffer](int32_t start, int32_t end) {
        return QString(reinterpret_cast<const QChar*>(buffer + start), end - start);
    };
    int32_t componentStart = 0;
    for (int32_t index = 0; index < length;) {
        const int32_t at = index;
        UChar32 c;
        U16_NEXT(buffer, index, length, c);
        if (isSplittingSpace(c)) {
            appendPiece(component(componentStart, at), keys);
            componentStart = index;
        }
    }
    appendPiece(component(componentStart, length), keys);
}

} // namespace

SearchKeys makeSearchKeys(const QString& name)
{
    SearchKeys keys;
    if (name.isEmpty()) {
        return keys;
    }
    const UChar* text = reinterpret_cast<const UChar*>(name.constData());
    const auto length = static_cast<int32_t>(name.size());

    // First the runs: consecutive characters of one kind. A character of another kind ends a
    // run and is judged afresh; skipped characters leave a gap, so they end a run too.
    std::vector<Run> runs;
    forEachCharacter(text, length, [&](int32_t start, int32_t end) {
        UChar32 firstScalar;
        U16_GET(text, 0, start, length, firstScalar);
        const CharacterKind kind = kindOf(firstScalar);
        if (kind == CharacterKind::other) {
            return;
        }
        if (!runs.empty() && runs.back().kind == kind && runs.back().end == start) {
            runs.back().end = end;
        } else {
            runs.push_back({kind, start, end});
        }
    });

    for (const Run& run : runs) {
        if (run.kind == CharacterKind::ideograph) {
            appendIdeographRun(text, run, keys);
        } else {
            appendAlphanumericRun(text, run, keys);
        }
    }
    return keys;
}

SearchKeys cachedSearchKeys(const QString& name)
{
    if (name.isEmpty()) {
        return {};
    }
    // Far more names than a catalogue holds; when full it starts again rather than tracking use.
    constexpr qsizetype maxEntries = 16384;
    static std::mutex mutex;
    static auto* cache = new QHash<QString, SearchKeys>;
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache->constFind(name); it != cache->constEnd()) {
            return *it;
        }
    }
    SearchKeys keys = makeSearchKeys(name);
    std::lock_guard lock(mutex);
    if (cache->size() >= maxEntries) {
        cache->clear();
    }
    cache->insert(name, keys);
    return keys;
}

} // namespace ambrix
