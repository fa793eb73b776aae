/*
 * Turns hexadecimal text into a QColor. parseHexInteger reads the whole text as one signed 64-bit
 * number and rejects any non-hex character or overflow. colorFromHex takes the low 24 bits of that
 * number as red, green and blue.
 */
#include "app/HexColor.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace ambrix {

namespace {

int hexDigit(QChar c)
{
    // The text is compared as UTF-16 code units, so full-width or other non-ASCII digits give -1
    // and fail the parse.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// A signed 64-bit integer in base 16; nullopt for anything else, including overflow.
std::optional<std::int64_t> parseHexInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign has no digits and is rejected.
    if (i == text.size()) {
        return std::nullopt;
    }
    // A negative number may reach one more than the positive maximum, so "-8000000000000000"
    // parses while "8000000000000000" does not.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        // The test is done before the multiply-add, so the magnitude never passes the limit or
        // wraps.
        if (digit < 0 || magnitude > (limit - std::uint64_t(digit)) / 16) {
            return std::nullopt;
        }
        magnitude = magnitude * 16 + std::uint64_t(digit);
    }
    // Two's complement of the magnitude for negative values, without signed overflow.
    return negative ? std::int64_t(~magnitude + 1) : std::int64_t(magnitude);
}

} // namespace

QColor colorFromHex(const QString& hex, double opacity)
{
    // A failed parse gives 0, which is black. A negative value keeps its two's-complement bits, so
    // "-1" is all ones and gives white.
    const std::uint64_t bits = std::uint64_t(parseHexInteger(hex).value_or(0));
    const float red = float((bits >> 16) & 0xFF) / 255.0f;
    const float green = float((bits >> 8) & 0xFF) / 255.0f;
    const float blue = float(bits & 0xFF) / 255.0f;
    return QColor::fromRgbF(red, green, blue, float(std::clamp(opacity, 0.0, 1.0)));
}

} // namespace ambrix
