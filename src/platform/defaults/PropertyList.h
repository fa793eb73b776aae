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

// Parses XML or binary ("bplist00") data; nullopt when the data is not a well-formed property list,
// nests deeper than 64 containers, or holds a string or key with a NUL character. Outside files
// (an Info.plist, a hand-edited settings file) come through here, so no input may stop the
// program: the readers are our own, every offset and count checked against the data.
std::optional<QVariant> parse(const QByteArray& data);
// Reads and parses a file of at most `maxBytes`; nullopt when it is missing, larger, or broken.
std::optional<QVariant> readFile(const QString& path, qint64 maxBytes = 4 * 1024 * 1024);
// Serialises to XML; values of other types are left out. A binary list's UID objects have no
// value here and are left out of what `parse` returns.
QByteArray toXml(const QVariant& value);

} // namespace PropertyList

} // namespace ambrix::platform
