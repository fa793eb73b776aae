/*
 * Converts application-folder locations between their stored row form, their coded JSON form and
 * full paths, and classifies a folder the user picks by where it lies. A path keeps only a kind
 * and a payload, and the full path is derived on each call, so a userHome entry follows the
 * current home folder. Decoding checks the container level by level and reports the first failure
 * through an optional CodingError that carries the keys leading to it. AppDirectory rows pair a
 * path with an identifier and flags, and convert to and from SourceRecord through the kind's
 * number.
 */
#include "catalog/AppDirectory.h"

#include "platform/files/BundlePaths.h"
#include "platform/files/StandardPaths.h"

#include <QFileInfo>
#include <QHashFunctions>

namespace ambrix {

namespace {

using platform::BundlePaths::isSameOrInside;
using platform::BundlePaths::standardized;

// The single key of the inner object that holds the payload; encoded() and decode() both use it.
const QString kPayloadKey = QStringLiteral("_0");

// Every kind, in case-number order; fromStored and decode scan only this list, so a kind missing
// from it can be neither read from a row nor decoded.
constexpr AppDirectoryPath::Kind kKinds[] = {AppDirectoryPath::Kind::system, AppDirectoryPath::Kind::userHome,
                                             AppDirectoryPath::Kind::external};

// The type word used in mismatch messages; an undefined value, as for a missing key, reads
// "nothing".
QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("dictionary");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// Fills the error only when the caller passed one, and always returns false.
bool fail(CodingError* error, CodingError::Kind kind, QStringList codingPath, QString description)
{
    if (error) {
        *error = CodingError{kind, std::move(codingPath), std::move(description)};
    }
    return false;
}

// Mount points of removable volumes on Linux; matched at a path-component boundary.
const QStringList& removableVolumeRoots()
{
    // Whole path components: "/VolumesX" is no volume.
    static const QStringList roots = {QStringLiteral("/Volumes"), QStringLiteral("/media"), QStringLiteral("/run/media"),
                                      QStringLiteral("/mnt")};
    return roots;
}

} // namespace

QString AppDirectoryPath::caseName(Kind kind)
{
    // The switch covers every kind, so the empty string after it is reached only for a value
    // outside the enum.
    switch (kind) {
    case Kind::system: return QStringLiteral("system");
    case Kind::userHome: return QStringLiteral("userHome");
    case Kind::external: return QStringLiteral("external");
    }
    return {};
}

std::optional<AppDirectoryPath> AppDirectoryPath::fromStored(qint64 type, const QString& path)
{
    // The stored number is matched against each kind in turn; for example 1 gives userHome with
    // the path as given, and 7 gives none.
    for (Kind kind : kKinds) {
        if (static_cast<qint64>(kind) == type) {
            return AppDirectoryPath(kind, path);
        }
    }
    return std::nullopt;
}

QString AppDirectoryPath::fullPath() const
{
    // For example, home "/home/u" and payload "/Applications" give "/home/u/Applications", because
    // no separator is inserted.
    if (kind_ == Kind::userHome) {
        return platform::StandardPaths::home() + payload_;
    }
    return payload_;
}

QString AppDirectoryPath::standardizedPath() const
{
    return standardized(fullPath());
}

QUrl AppDirectoryPath::url() const
{
    const QString path = fullPath();
    // The folder check reads the file system at call time, so a folder that does not exist yet
    // gets a URL without the trailing "/".
    return platform::BundlePaths::fileUrl(path, QFileInfo(path).isDir());
}

QJsonObject AppDirectoryPath::encoded() const
{
    return QJsonObject{{caseName(kind_), QJsonObject{{kPayloadKey, payload_}}}};
}

std::optional<AppDirectoryPath> AppDirectoryPath::decode(const QJsonValue& value, CodingError* error,
                                                         const QStringList& codingPath)
{
    if (!value.isObject()) {
        fail(error, CodingError::Kind::typeMismatch, codingPath,
             QStringLiteral("Expected to decode Dictionary<String, Any> but found %1 instead.").arg(jsonTypeName(value)));
        return std::nullopt;
    }
    const QJsonObject container = value.toObject();
    // Keys other than the three case names are not counted, so {"system": …, "x": 1} decodes,
    // while {"system": …, "external": …} fails.
    QList<Kind> present;
    for (Kind kind : kKinds) {
        if (container.contains(caseName(kind))) {
            present.append(kind);
        }
    }
    if (present.size() != 1) {
        fail(error, CodingError::Kind::typeMismatch, codingPath,
             QStringLiteral("Invalid number of keys found, expected one."));
        return std::nullopt;
    }
    const Kind kind = present.first();
    // The reported path grows by the case name and then by the payload key, so an error points at
    // its level, for example ["system", "_0"].
    QStringList nestedPath = codingPath;
    nestedPath.append(caseName(kind));
    const QJsonValue nested = container.value(caseName(kind));
    if (!nested.isObject()) {
        fail(error, CodingError::Kind::typeMismatch, nestedPath,
             QStringLiteral("Expected to decode Dictionary<String, Any> but found %1 instead.").arg(jsonTypeName(nested)));
        return std::nullopt;
    }
    const QJsonObject payloadContainer = nested.toObject();
    if (!payloadContainer.contains(kPayloadKey)) {
        fail(error, CodingError::Kind::keyNotFound, nestedPath,
             QStringLiteral("No value associated with key \"%1\".").arg(kPayloadKey));
        return std::nullopt;
    }
    const QJsonValue payload = payloadContainer.value(kPayloadKey);
    nestedPath.append(kPayloadKey);
    // Null is reported as a missing value rather than as a type mismatch, so it is checked before
    // the string test.
    if (payload.isNull()) {
        fail(error, CodingError::Kind::valueNotFound, nestedPath,
             QStringLiteral("Expected String value but found null instead."));
        return std::nullopt;
    }
    if (!payload.isString()) {
        fail(error, CodingError::Kind::typeMismatch, nestedPath,
             QStringLiteral("Expected to decode String but found %1 instead.").arg(jsonTypeName(payload)));
        return std::nullopt;
    }
    return AppDirectoryPath(kind, payload.toString());
}

AppDirectoryPath AppDirectoryPath::forChosenFolder(const QString& path)
{
    // Both sides are standardized, so "." and ".." parts cannot defeat the prefix test.
    const QString chosen = standardized(path);
    const QString home = standardized(platform::StandardPaths::home());
    // An empty or root home folder would contain every path, so it is skipped and such paths fall
    // through to the volume and system checks. For example, with home "/home/u", "/home/u/Apps"
    // gives userHome("/Apps") and "/home/u" itself gives userHome("").
    if (!home.isEmpty() && home != QLatin1String("/") && isSameOrInside(chosen, home)) {
        return userHome(chosen.mid(home.size()));
    }
    // Home is tested first, so a home folder below "/mnt" still stores as userHome.
    for (const QString& root : removableVolumeRoots()) {
        if (isSameOrInside(chosen, root)) {
            return external(chosen);
        }
    }
    return system(chosen);
}

QList<AppDirectoryPath> AppDirectoryPath::defaultPaths()
{
    return {system(QStringLiteral("/Applications")), system(QStringLiteral("/System/Applications")),
            system(QStringLiteral("/System/Cryptexes/App/System/Applications")),
            userHome(QStringLiteral("/Applications"))};
}

size_t qHash(const AppDirectoryPath& path, size_t seed)
{
    // Hashes the same two values that operator== compares, the kind (as its number) and the
    // payload, so equal paths hash alike.
    return qHashMulti(seed, path.storedType(), path.payload());
}

QStringList systemAppDirectories()
{
    return {QStringLiteral("/System/Applications"), QStringLiteral("/System/Applications/Utilities"),
            QStringLiteral("/System/Cryptexes/App/System/Applications"), QStringLiteral("/System/Library/CoreServices"),
            QStringLiteral("/System/Library/CoreServices/Applications")};
}

bool isInSystemAppDirectory(const QUrl& url)
{
    // A URL that is not a local file falls back to its path part; an empty result is never inside
    // a folder.
    const QString appPath = standardized(url.isLocalFile() ? url.toLocalFile() : url.path());
    if (appPath.isEmpty()) {
        return false;
    }
    const QStringList folders = systemAppDirectories();
    for (const QString& folder : folders) {
        // Each folder is standardized as well, so both sides of the prefix test are in the same
        // form.
        if (isSameOrInside(appPath, standardized(folder))) {
            return true;
        }
    }
    return false;
}

QString AppDirectory::displayName() const
{
    const QString full = path.standardizedPath();
    const QString name = platform::BundlePaths::lastComponent(full);
    // A path with no last component, such as "/", shows as the full path.
    return name.isEmpty() ? full : name;
}

AppDirectory AppDirectory::makeDefault(const AppDirectoryPath& path)
{
    // Each call makes a fresh identifier, so two default rows built for the same path do not
    // compare equal.
    return AppDirectory{QUuid::createUuid(), path, true, false};
}

std::optional<AppDirectory> AppDirectory::fromSource(const SourceRecord& record)
{
    std::optional<AppDirectoryPath> path = AppDirectoryPath::fromStored(record.type, record.path);
    // A row whose type names no kind gives no folder at all, rather than one with a guessed kind.
    if (!path) {
        return std::nullopt;
    }
    return AppDirectory{record.id, *path, record.enabled, true};
}

SourceRecord AppDirectory::toSource() const
{
    return SourceRecord{id, path.payload(), path.storedType(), enabled};
}

} // namespace ambrix
