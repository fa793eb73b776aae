#pragma once

#include <QString>

namespace ambrix {

// String orderings for names shown to the user, in the current locale (the root order for the
// C locale). Each returns <0, 0 or >0 like strcmp. Safe on any thread.

// The file manager's order: case-insensitive, accents significant, digit runs compared by their
// value ("app 2" before "App 10").
int localizedStandardCompare(const QString& a, const QString& b);

// Case-insensitive, accents significant, digits compared as characters ("App 10" before
// "app 2").
int localizedCaseInsensitiveCompare(const QString& a, const QString& b);

} // namespace ambrix
