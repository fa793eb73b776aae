#pragma once

#include <QString>
#include <QUuid>

namespace ambrix {

// One stored application folder that the user added, as the store layer hands it over.
// `type` is the AppDirectoryPath case number (0 system, 1 userHome, 2 external); rows with any
// other number are passed over by every reader.
struct SourceRecord {
    QUuid id;
    QString path;
    qint64 type = 0;
    bool enabled = true;

    bool operator==(const SourceRecord&) const = default;
};

} // namespace ambrix
