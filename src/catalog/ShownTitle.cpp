#include "catalog/ShownTitle.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace ambrix {

namespace {

bool splitsPair(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

// ICU's rules for user-perceived characters rather than QTextBoundaryFinder's: after a letter of
// an Indic or Thai script, Qt takes the following emoji for that script's text and reports a
// boundary before every unit of them, inside surrogate pairs, joined emoji and flags.
icu::BreakIterator* characterIterator()
{
    thread_local const std::unique_ptr<icu::BreakIterator> own = []() -> std::unique_ptr<icu::BreakIterator> {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return own.get();
}

// The last character boundary at or before `limit` in `text` (longer than `limit`); 0 when the
// first character reaches beyond the limit or the boundaries cannot be found.
qsizetype lastBoundaryWithin(QStringView text, qsizetype limit)
{
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        return 0;
    }
    // Whether a character ends at the limit depends on what precedes it and on the one code point
    // after it, so the text up to that code point is all that is examined.
    const qsizetype window = std::min(text.size(), limit + 2);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, reinterpret_cast<const UChar*>(text.data()), static_cast<int64_t>(window), &status);
    iterator->setText(&ut, status);
    utext_close(&ut);
    if (U_FAILURE(status)) {
        return 0;
    }
    // ICU moves an offset inside a surrogate pair to the pair's start, and then looks for the
    // boundary before that: the search starts at the pair's start itself.
    const auto at = static_cast<int32_t>(splitsPair(text, limit) ? limit - 1 : limit);
    const int32_t boundary = iterator->isBoundary(at) ? at : iterator->preceding(at);
    return boundary == icu::BreakIterator::DONE ? 0 : boundary;
}

} // namespace

qsizetype titleCut(QStringView text, qsizetype limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    if (limit <= 0) {
        return 0;
    }
    qsizetype cut = lastBoundaryWithin(text, limit);
    if (cut <= 0) {
        // One character longer than the limit (a letter under endless marks): cut inside it.
        cut = limit;
    }
    // Whatever the boundaries say, half a pair is no character.
    if (splitsPair(text, cut)) {
        --cut;
    }
    return cut;
}

QString boundedTitle(const QString& text)
{
    if (text.size() <= maxTitleLength) {
        return text;
    }
    return text.left(titleCut(text));
}

QString committedTitle(const QString& typed, const QString& stored)
{
    if (stored.size() > maxTitleLength && typed == boundedTitle(stored)) {
        return stored;
    }
    return typed;
}

} // namespace ambrix
