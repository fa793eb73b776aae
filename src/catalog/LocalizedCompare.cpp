#include "catalog/LocalizedCompare.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>

namespace ambrix {

namespace {

struct CollatorDeleter {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorDeleter>;

// One collator per thread and kind, rebuilt when the locale changes: a UCollator is not shared
// between threads.
struct ThreadCollators {
    QString localeName;
    CollatorPtr standard;
    CollatorPtr caseInsensitive;
};

// The one place a collator is made: the locale (the root order for "C" or an unknown one), what
// counts (UCOL_SECONDARY: letters and accents, not case; UCOL_PRIMARY: letters only) and whether
// digit runs compare by their value.
CollatorPtr openCollator(const QString& localeName, UColAttributeValue strength, bool numeric)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = localeName == QLatin1String("C") ? QByteArray() : localeName.toLatin1();
    UCollator* collator = ucol_open(locale.constData(), &status);
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        if (U_FAILURE(status) || !collator) {
            return nullptr;
        }
    }
    ucol_setStrength(collator, strength);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &status);
    return CollatorPtr(collator);
}

UCollator* collator(bool numeric)
{
    thread_local ThreadCollators collators;
    const QString localeName = QLocale().name();
    if (collators.localeName != localeName || !collators.standard || !collators.caseInsensitive) {
        collators.localeName = localeName;
        collators.standard = openCollator(localeName, UCOL_SECONDARY, true);
        collators.caseInsensitive = openCollator(localeName, UCOL_SECONDARY, false);
    }
    return numeric ? collators.standard.get() : collators.caseInsensitive.get();
}

int compareWith(UCollator* collator, const QString& a, const QString& b)
{
    if (!collator) {
        return a.compare(b, Qt::CaseInsensitive);
    }
    const UCollationResult result = ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.utf16()),
                                                 static_cast<int32_t>(a.size()),
                                                 reinterpret_cast<const UChar*>(b.utf16()),
                                                 static_cast<int32_t>(b.size()));
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

} // namespace

int localizedStandardCompare(const QString& a, const QString& b)
{
    return compareWith(collator(true), a, b);
}

int localizedCaseInsensitiveCompare(const QString& a, const QString& b)
{
    return compareWith(collator(false), a, b);
}

int fixedLocaleNameCompare(const QString& a, const QString& b)
{
    thread_local const CollatorPtr fixed = openCollator(QStringLiteral("en_US"), UCOL_PRIMARY, true);
    return compareWith(fixed.get(), a, b);
}

LocalizedStandardComparator::LocalizedStandardComparator() : collator_(collator(true)) {}

int LocalizedStandardComparator::operator()(const QString& a, const QString& b) const
{
    return compareWith(collator_, a, b);
}

QByteArray LocalizedStandardComparator::sortKey(const QString& text) const
{
    if (!collator_) {
        // The fallback order compares case-folded UTF-16 code units; big-endian bytes keep it.
        const QString folded = text.toCaseFolded();
        QByteArray key;
        key.reserve(folded.size() * 2);
        for (const QChar c : folded) {
            key.append(static_cast<char>(c.unicode() >> 8));
            key.append(static_cast<char>(c.unicode() & 0xff));
        }
        return key;
    }
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    QByteArray key(64, Qt::Uninitialized);
    int32_t needed = ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(key.data()),
                                     static_cast<int32_t>(key.size()));
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    // The key ends with a zero byte, which plays no part in the order.
    key.resize(std::max(needed - 1, 0));
    return key;
}

} // namespace ambrix
