#include "catalog/LocalizedCompare.h"

#include <QLocale>

#include <unicode/ucol.h>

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

CollatorPtr openCollator(const QString& localeName, bool numeric)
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
    // Secondary strength: letters and accents count, case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &status);
    return CollatorPtr(collator);
}

UCollator* collator(bool numeric)
{
    thread_local ThreadCollators collators;
    const QString localeName = QLocale().name();
    if (collators.localeName != localeName || !collators.standard || !collators.caseInsensitive) {
        collators.localeName = localeName;
        collators.standard = openCollator(localeName, true);
        collators.caseInsensitive = openCollator(localeName, false);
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

} // namespace ambrix
