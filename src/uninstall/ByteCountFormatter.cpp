/*
 * Formats a signed byte count as a short size text in decimal units, with the system locale's
 * digits and decimal point and the sign put in front of the magnitude.
 */
#include "uninstall/ByteCountFormatter.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace ambrix::ByteCountFormatter {

QString fileString(qint64 bytes)
{
    // Zero has its own wording instead of "0 bytes".
    if (bytes == 0) {
        return QCoreApplication::translate("ByteCount", "Zero KB");
    }
    const bool negative = bytes < 0;
    // The magnitude is taken as a double, so the most negative qint64 is formatted without
    // overflow; -1500 gives "-2 KB".
    const double magnitude = std::fabs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        return sign + (magnitude == 1 ? QCoreApplication::translate("ByteCount", "1 byte")
                                      : QCoreApplication::translate("ByteCount", "%1 bytes").arg(qint64(magnitude)));
    }
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
    double value = magnitude / 1000.0;
    std::size_t unit = 0;
    // A value that rounds up to 1000 of one unit is shown as 1 of the next.
    while (unit + 1 < std::size(units)) {
        const double scale = std::pow(10.0, units[unit].decimals);
        if (std::round(value * scale) / scale < 1000.0) {
            break;
        }
        value /= 1000.0;
        ++unit;
    }
    QString number = QLocale::system().toString(value, 'f', units[unit].decimals);
    const QString decimalPoint = QLocale::system().decimalPoint();
    // Trailing zeros are dropped only where the unit has decimals; with kilobytes, "10" would
    // otherwise become "1".
    if (units[unit].decimals > 0) {
        while (number.endsWith(u'0')) {
            number.chop(1);
        }
        if (number.endsWith(decimalPoint)) {
            number.chop(decimalPoint.size());
        }
    }
    return sign + number + u' ' + QLatin1String(units[unit].name);
}

} // namespace ambrix::ByteCountFormatter
