#pragma once

#include <QByteArray>
#include <QString>

struct UCollator;

namespace ambrix {

// String orderings for names shown to the user, in the current locale (the root order for the
// C locale). Each returns <0, 0 or >0 like strcmp. Safe on any thread.

// The file manager's order: case-insensitive, accents significant, digit runs compared by their
// value ("app 2" before "App 10").
int localizedStandardCompare(const QString& a, const QString& b);

// Case-insensitive, accents significant, digits compared as characters ("App 10" before
// "app 2").
int localizedCaseInsensitiveCompare(const QString& a, const QString& b);

// Case and accents ignored, digit runs compared by their value, in one fixed locale ("en_US")
// whatever the user's language: for an order that must come out the same on every machine (the
// first layout of a new store).
int fixedLocaleNameCompare(const QString& a, const QString& b);

// localizedStandardCompare for a whole sort: the current locale's collator is looked up once,
// when the comparator is made, instead of at every comparison. Use it on one thread and drop it
// after the sort.
class LocalizedStandardComparator {
public:
    LocalizedStandardComparator();
    int operator()(const QString& a, const QString& b) const;
    // Bytes whose plain byte order (memcmp, shorter first on a tie) is this order: for long
    // sorts, one key per text is cheaper than comparing the texts again and again.
    QByteArray sortKey(const QString& text) const;

private:
    UCollator* collator_;
};

} // namespace ambrix
