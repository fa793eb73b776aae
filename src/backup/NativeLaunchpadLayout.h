#pragma once

#include "backup/NativeLaunchpad.h"
#include "catalog/LaunchpadApp.h"
#include "platform/store/StoreError.h"

#include <QList>

#include <functional>
#include <variant>

namespace ambrix {

namespace platform {
class StoreTransaction;
}

// The walk of the system Launchpad's tree onto the store's pages and folders, inside a unit of
// work: it deletes the applications and groups, inserts the new arrangement (without saving)
// and gives the counts, or the store's error when a write fails.
//
// Pages with content are numbered from 0 in their order; on each page the applications come
// before the folders. A tile takes the first installed application (in scan order) with its
// bundle identifier, unless one of that identifier is placed already; an empty identifier
// matches nothing. A folder is made only when one of its applications is installed, and its
// members are numbered on across the folder's pages. What the layout does not place goes on
// one extra page after the last, in scan order.
class NativeLaunchpadLayout {
public:
    NativeLaunchpadLayout() = delete;

    static std::variant<NativeImportCounts, platform::StoreError> build(
        platform::StoreTransaction& unit, const NativeLaunchpadTree& tree, const QList<LaunchpadAppPtr>& installed,
        const std::function<void(qsizetype written)>& recordWritten = {});
};

} // namespace ambrix
