#pragma once

#include "catalog/LaunchpadGroup.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace ambrix {

// The arrangement as a layout load read it: the visible groups sorted by page, then order, and
// whether the load worked. A failed load (`ok` false, no groups) says nothing about the
// arrangement, so that the display model keeps what it has instead of showing (and later
// writing back) an empty layout.
struct LoadedLayout {
    LoadedLayout(QList<LaunchpadGroupPtr> groups = {}, bool ok = false, platform::StoreError error = {})
        : groups(std::move(groups)), ok(ok), error(std::move(error))
    {
    }

    QList<LaunchpadGroupPtr> groups;
    bool ok = false;
    // Why a failed load failed.
    platform::StoreError error;

    // The groups' ids: what a write-back made from this layout may delete.
    QSet<QString> groupIds() const
    {
        QSet<QString> ids;
        ids.reserve(groups.size());
        for (const LaunchpadGroupPtr& group : groups) {
            ids.insert(group->id());
        }
        return ids;
    }
};

} // namespace ambrix
