#pragma once

#include "catalog/SourceRecord.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace ambrix {

// Why a coded value could not be decoded, in the terms of a keyed decoder.
struct CodingError {
    enum class Kind { typeMismatch, keyNotFound, valueNotFound };

    Kind kind = Kind::typeMismatch;
    // The keys leading to the value that failed.
    QStringList codingPath;
    QString debugDescription;
};

// Where an application folder lies. The case number is what a stored folder row keeps as its
// type and the payload what it keeps as its path.
class AppDirectoryPath {
public:
    enum class Kind : qint64 {
        system = 0,   // payload: an absolute path
        userHome = 1, // payload: a path below the home folder, written with a leading "/"
        external = 2, // payload: an absolute path on a removable volume
    };

    AppDirectoryPath(Kind kind, QString payload) : kind_(kind), payload_(std::move(payload)) {}
    static AppDirectoryPath system(QString path) { return {Kind::system, std::move(path)}; }
    static AppDirectoryPath userHome(QString path) { return {Kind::userHome, std::move(path)}; }
    static AppDirectoryPath external(QString path) { return {Kind::external, std::move(path)}; }

    Kind kind() const { return kind_; }
    const QString& payload() const { return payload_; }

    // The case name used by the coded form: "system", "userHome" or "external".
    static QString caseName(Kind kind);

    // Stored form: the case number and the payload. None for a number that names no case.
    qint64 storedType() const { return static_cast<qint64>(kind_); }
    static std::optional<AppDirectoryPath> fromStored(qint64 type, const QString& path);

    // The folder's full path: the payload, or for userHome the home folder's path followed
    // directly by the payload (no separator added).
    QString fullPath() const;
    // The full path, standardized lexically (links are not resolved).
    QString standardizedPath() const;
    // A file URL of the full path (with the trailing "/" of a folder when one is there).
    QUrl url() const;

    // Coded form: {"<case name>": {"_0": "<payload>"}}.
    QJsonObject encoded() const;
    // The reverse. Keys other than the three case names are ignored; anything but exactly one
    // case key fails with a type mismatch ("Invalid number of keys found, expected one."); a
    // missing or mistyped payload fails as a keyed decoder would. `codingPath` is the path of
    // the container being decoded, reported in errors.
    static std::optional<AppDirectoryPath> decode(const QJsonValue& value, CodingError* error = nullptr,
                                                  const QStringList& codingPath = {});

    // The path a folder chosen by the user is stored as: inside the home folder (or the home
    // folder itself) as userHome relative to it; on a removable volume ("/Volumes…", or
    // "/media", "/run/media" and "/mnt" and below) as external; anything else as system.
    static AppDirectoryPath forChosenFolder(const QString& path);

    // The four folders always scanned unless disabled, in scan order.
    static QList<AppDirectoryPath> defaultPaths();

    bool operator==(const AppDirectoryPath&) const = default;

private:
    Kind kind_;
    QString payload_;
};

size_t qHash(const AppDirectoryPath& path, size_t seed = 0);

// The system's own application folders, in order.
QStringList systemAppDirectories();

// Whether the application at `url` lies in (or is) one of the system application folders:
// exact, case-sensitive comparison of standardized paths; links are not resolved.
bool isInSystemAppDirectory(const QUrl& url);

// One row of the application-folder list.
struct AppDirectory {
    QUuid id;
    AppDirectoryPath path = AppDirectoryPath::system(QString());
    bool enabled = true;
    // Added by the user (it has a stored row); false for a default folder.
    bool isCustom = false;

    bool operator==(const AppDirectory&) const = default;

    // The folder's name as the file manager shows it.
    QString displayName() const;

    // A default folder's row: a fresh identifier, enabled, not custom.
    static AppDirectory makeDefault(const AppDirectoryPath& path);

    // A user-added folder from its stored row (custom); none when the row's type names no case.
    static std::optional<AppDirectory> fromSource(const SourceRecord& record);
    // The stored row of a user-added folder.
    SourceRecord toSource() const;
};

} // namespace ambrix
