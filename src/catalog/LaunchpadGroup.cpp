/*
 * Creates cells through makeMainThreadReleased, keeps a bounded copy of the name in step with
 * every name set, derives the title a cell shows, and orders a folder's applications for a given
 * sort.
 */
#include "catalog/LaunchpadGroup.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "catalog/LocalizedCompare.h"
#include "catalog/MainThreadRelease.h"
#include "catalog/ShownTitle.h"

#include <algorithm>

namespace ambrix {

LaunchpadGroupPtr LaunchpadGroup::make(Fields fields)
{
    return makeMainThreadReleased(new LaunchpadGroup(std::move(fields)));
}

// fields_ is declared before boundedName_, so it is filled first and the title is cut from the
// moved-in name, not the emptied parameter.
LaunchpadGroup::LaunchpadGroup(Fields fields) : fields_(std::move(fields)), boundedName_(boundedTitle(fields_.name)) {}

void LaunchpadGroup::setName(const QString& name)
{
    fields_.name = name;
    boundedName_ = boundedTitle(name);
}

QString LaunchpadGroup::displayTitle() const
{
    // A folder with an empty name shows "Untitled", not its first application's name; so does a
    // single cell with no application or a null first one.
    if (fields_.isFolder) {
        if (!boundedName_.isEmpty()) {
            return boundedName_;
        }
    } else if (!fields_.apps.isEmpty() && fields_.apps.first()) {
        return fields_.apps.first()->shownName();
    }
    return localized("Untitled", "Folder");
}

QList<LaunchpadAppPtr> LaunchpadGroup::displayApps() const
{
    const AppState& state = AppState::shared();
    return displayApps(state.sortBy(), state.sortOrder());
}

QList<LaunchpadAppPtr> LaunchpadGroup::displayApps(SortByType sortBy, SortOrderType sortOrder) const
{
    QList<LaunchpadAppPtr> apps = fields_.apps;
    // Only a name sort reorders; any other returns a copy in stored order.
    if (sortBy != SortByType::name) {
        return apps;
    }
    const bool ascending = sortOrder == SortOrderType::ascending;
    std::stable_sort(apps.begin(), apps.end(), [ascending](const LaunchpadAppPtr& a, const LaunchpadAppPtr& b) {
        // With result > 0 for descending, equal names keep their stored order in both directions.
        const int result = localizedStandardCompare(a->shownName(), b->shownName());
        return ascending ? result < 0 : result > 0;
    });
    return apps;
}

} // namespace ambrix
