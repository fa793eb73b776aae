#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace ambrix::platform {

// Property lists (XML and binary) as QVariant trees: dict → QVariantMap, array → QVariantList,
// string → QString, integer → qint64, real → double, boolean → bool, data → QByteArray,
// date → QDateTime.
namespace PropertyList {

// Parses XML or binary data; nullopt when the data is not a property list.
std::optional<QVariant> parse(const QByteArray& data);
// Reads and parses a file of at most `maxBytes`; nullopt when it is missing, larger, or broken.
std::optional<QVariant> readFile(const QString& path, qint64 maxBytes = 4 * 1024 * 1024);
// Serialises to XML; values of other types are left out.
QByteArray toXml(const QVariant& value);

} // namespace PropertyList

} // namespace ambrix::platform
