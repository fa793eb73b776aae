#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace ambrix {

// One stored application as the store layer hands it over: the columns a LaunchpadApp is built
// from. Plain value, safe to copy across threads.
struct AppRecord {
    QString id;
    QString bundleId;
    QString bundleName;
    QString version;
    QString build;
    QString name;
    qint64 order = 0;
    QUrl url;
    // Absent or empty: no alias.
    std::optional<QString> alias;
    // Absent counts as false.
    std::optional<bool> hidden;
};

} // namespace ambrix
