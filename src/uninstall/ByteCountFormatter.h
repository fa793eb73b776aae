#pragma once

#include <QString>

namespace ambrix {

// Byte counts as the file manager shows file sizes: decimal units (1 KB = 1000 bytes), "Zero KB"
// for nothing, whole kilobytes, one decimal for megabytes and two from gigabytes on, without
// trailing zeros ("1 byte", "999 bytes", "12 KB", "1.5 MB", "2.04 GB").
namespace ByteCountFormatter {
QString fileString(qint64 bytes);
}

} // namespace ambrix
