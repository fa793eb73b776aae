/*
 * Applies the merge rule to the display model's LaunchpadGroup cells.
 */
#include "catalog/GroupMerge.h"

#include "app/Localized.h"

namespace ambrix::GroupMerge {

QString untitledFolderName()
{
    return localized("Untitled", "Folder");
}

Side<LaunchpadAppPtr> sideOf(const LaunchpadGroup& group)
{
    return {group.id(), group.isFolder(), group.name(), group.apps()};
}

void apply(const Result<LaunchpadAppPtr>& result, LaunchpadGroup& target)
{
    // The folder flag is set every time, because a merged cell is always a folder.
    target.setIsFolder(true);
    target.setName(result.name);
    target.setApps(result.items);
}

} // namespace ambrix::GroupMerge
