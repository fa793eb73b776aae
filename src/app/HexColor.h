#pragma once

#include <QColor>
#include <QString>

namespace ambrix {

// A colour from hexadecimal text such as "FEBC2E": the whole text is one base-16 integer with an
// optional leading "+" or "-" (no "#" or "0x"); red, green and blue are its bits 16-23, 8-15 and
// 0-7. Text that does not parse, or empty text, gives black. The colour is sRGB with `opacity`.
QColor colorFromHex(const QString& hex, double opacity = 1.0);

} // namespace ambrix
