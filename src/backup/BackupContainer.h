#pragma once

#include "app/NotificationChannel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace ambrix {

// A backup as stored in a backup file and as held between reading it and restoring it. Each
// record has one field per member of the file's JSON object, in the member table's order;
// optional members are optional fields. SettingDTO (the layout settings: columns, rows and the
// browsing style) is shared with the notification that applies them after a restore.

struct BackupMetadata {
    // The format version; the writer writes 1, a reader refuses anything greater.
    qint64 version = 1;
    // The exporting build's number ("N/A" when it has none).
    QString buildVersion;
    // The moment of the export (UTC).
    QDateTime exportDate;

    bool operator==(const BackupMetadata&) const = default;
};

// One grid cell.
struct GroupDTO {
    QString id;
    QString name;
    bool isFolder = false;
    // -1: the own cell of a hidden application.
    qint64 page = 0;
    qint64 order = 0;

    bool operator==(const GroupDTO&) const = default;
};

// One application.
struct AppDTO {
    // The id of the group that holds it; absent when none does. Nothing ties it to a group of
    // the backup: it may name none, or several.
    std::optional<QString> groupId;
    QString id;
    QString bundleId;
    std::optional<QString> bundleName;
    std::optional<QString> version;
    std::optional<QString> build;
    QString name;
    qint64 order = 0;
    // The bundle's location; always a "file" URL in a backup that reads.
    QUrl url;
    std::optional<QString> alias;
    bool hidden = false;

    bool operator==(const AppDTO&) const = default;
};

// One application folder the user added.
struct SourceDTO {
    QUuid id;
    QString path;
    // 0 system, 1 under the home folder, 2 external.
    qint64 type = 0;
    bool enabled = true;

    bool operator==(const SourceDTO&) const = default;
};

struct BackupPayload {
    SettingDTO setting;
    QList<AppDTO> apps;
    QList<GroupDTO> groups;
    QList<SourceDTO> sources;

    bool operator==(const BackupPayload&) const = default;
};

struct BackupContainer {
    BackupMetadata metadata;
    BackupPayload data;

    bool operator==(const BackupContainer&) const = default;
};

} // namespace ambrix
