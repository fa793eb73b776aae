#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace ambrix {

// A value summary of what a cell shows of its group. The grid pushes every published group into
// every mounted cell; a cell compares the new group's signature with the one it last rendered
// and redraws only when they differ.
//
// The applications are listed in stored order, not in the order a name sort shows them, so a
// re-sort alone never counts as a change.
struct GroupContentSignature {
    struct AppSignature {
        QString id;
        QString name;
        QString alias;
        int order = 0;
        bool hidden = false;
        QUrl url;
        bool isSourceUnavailable = false;

        static AppSignature of(const LaunchpadApp& app);
        bool operator==(const AppSignature&) const = default;
    };

    QString name;
    int order = 0;
    int page = 0;
    bool isFolder = false;
    QList<AppSignature> apps;

    static GroupContentSignature of(const LaunchpadGroup& group);
    bool operator==(const GroupContentSignature&) const = default;
};

} // namespace ambrix
