// The selection step of a publish: a search over the applications while a query is set,
// otherwise the custom arrangement or one of the sorted views.
#include "catalog/LaunchpadDataManager.h"

#include "app/AppState.h"
#include "catalog/CatalogStore.h"
#include "catalog/LocalizedCompare.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace ambrix {

namespace {

enum class Match { none, prefix, inside };

Match matchOf(const QString& name, const QString& query)
{
    if (name.size() < query.size()) {
        return Match::none;
    }
    // A name equal to the query begins with it.
    if (name.startsWith(query)) {
        return Match::prefix;
    }
    return name.contains(query) ? Match::inside : Match::none;
}

// A search cell: a one-application group made afresh, standing where its position in the list
// says.
LaunchpadGroupPtr singleAppGroup(const LaunchpadAppPtr& app)
{
    return LaunchpadGroup::make({app->id(), app->name(), {app}, 0, 0, false});
}

} // namespace

QString normalizedSearchQuery(const QString& query)
{
    return query.trimmed().toLower();
}

std::optional<int> searchScore(const LaunchpadApp& app, const QString& normalizedQuery)
{
    if (normalizedQuery.isEmpty()) {
        return std::nullopt;
    }
    constexpr int insidePenalty = 20;
    std::optional<int> best;
    // The names in the order of their base scores. A prefix match is the best any later name
    // could do, so it ends the walk; once one name contains the query, later names can only
    // improve on it with a prefix match.
    auto consider = [&](int base, const QString& name) {
        if (name.isEmpty()) {
            return false;
        }
        if (best) {
            if (name.startsWith(normalizedQuery)) {
                best = base;
                return true;
            }
            return false;
        }
        switch (matchOf(name, normalizedQuery)) {
        case Match::prefix:
            best = base;
            return true;
        case Match::inside:
            best = base + insidePenalty;
            return false;
        case Match::none:
            return false;
        }
        return false;
    };
    // The three plain names are lower-cased only when the walk reaches them.
    [[maybe_unused]] const bool prefixFound = consider(0, app.alias().toLower()) || consider(1, app.name().toLower())
        || consider(2, app.aliasAbbr()) || consider(3, app.aliasFull()) || consider(4, app.nameAbbr())
        || consider(5, app.nameFull()) || consider(6, app.defaultName().toLower()) || consider(7, app.defaultFull())
        || consider(8, app.defaultAbbr());
    return best;
}

QList<LaunchpadAppPtr> LaunchpadDataManager::searchableApps() const
{
    QList<LaunchpadAppPtr> apps;
    for (const LaunchpadGroupPtr& group : allGroups_) {
        apps.append(group->apps());
    }
    if (!appState_.showHiddenAppsInSearch()) {
        return apps;
    }
    QSet<QString> visibleIds;
    visibleIds.reserve(apps.size());
    for (const LaunchpadAppPtr& app : apps) {
        visibleIds.insert(app->id());
    }
    for (const LaunchpadAppPtr& hidden : store_.hiddenApps()) {
        if (hidden && !visibleIds.contains(hidden->id())) {
            apps.append(hidden);
        }
    }
    return apps;
}

void LaunchpadDataManager::sortSearchResults(QList<SearchResult>& results)
{
    std::stable_sort(results.begin(), results.end(), [](const SearchResult& a, const SearchResult& b) {
        if (a.score != b.score) {
            return a.score < b.score;
        }
        const int byName = localizedStandardCompare(a.app->name(), b.app->name());
        if (byName != 0) {
            return byName < 0;
        }
        return a.app->id() < b.app->id();
    });
}

void LaunchpadDataManager::sortGroupsByTitle(QList<LaunchpadGroupPtr>& groups, ComparisonResult expected)
{
    // Titles are worked out once, not at every comparison.
    struct Entry {
        QString title;
        LaunchpadGroupPtr group;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(groups.size()));
    for (const LaunchpadGroupPtr& group : groups) {
        entries.push_back({group->displayTitle(), group});
    }
    const int wanted = static_cast<int>(expected);
    std::stable_sort(entries.begin(), entries.end(), [wanted](const Entry& a, const Entry& b) {
        const int result = localizedStandardCompare(a.title, b.title);
        return (result < 0 ? -1 : (result > 0 ? 1 : 0)) == wanted;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        groups[static_cast<qsizetype>(i)] = std::move(entries[i].group);
    }
}

void LaunchpadDataManager::sortAppsByDate(QList<LaunchpadAppPtr>& apps, AppDateKey key) const
{
    const bool ascending = appState_.sortOrder() == SortOrderType::ascending;
    struct Entry {
        qint64 time;
        LaunchpadAppPtr app;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(apps.size()));
    for (const LaunchpadAppPtr& app : apps) {
        const std::optional<QDateTime>& date = key == AppDateKey::addedDate ? app->addedDate() : app->lastOpenedDate();
        // An absent (or invalid) date counts as the distant past.
        const qint64 time = date && date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        entries.push_back({time, app});
    }
    std::stable_sort(entries.begin(), entries.end(), [ascending](const Entry& a, const Entry& b) {
        return ascending ? a.time < b.time : a.time > b.time;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        apps[static_cast<qsizetype>(i)] = std::move(entries[i].app);
    }
}

QList<LaunchpadGroupPtr> LaunchpadDataManager::searchResultGroups(const QString& normalizedQuery) const
{
    const QList<LaunchpadAppPtr> apps = searchableApps();
    QList<SearchResult> results;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (const std::optional<int> score = searchScore(*apps[i], normalizedQuery)) {
            results.append({apps[i], *score, static_cast<int>(i)});
        }
    }
    sortSearchResults(results);
    QList<LaunchpadGroupPtr> groups;
    groups.reserve(results.size());
    for (const SearchResult& result : results) {
        groups.append(singleAppGroup(result.app));
    }
    return groups;
}

int LaunchpadDataManager::selectDisplayedGroups()
{
    if (!currentSearchQuery_.isEmpty()) {
        // The sort settings play no part in a search. A query of white space alone matches
        // nothing.
        filteredGroups_ = searchResultGroups(normalizedSearchQuery(currentSearchQuery_));
        return pageCountFor(filteredGroups_.size());
    }

    switch (appState_.sortBy()) {
    case SortByType::custom:
        filteredGroups_ = allGroups_;
        return countPages(filteredGroups_);
    case SortByType::name: {
        QList<LaunchpadGroupPtr> sorted = allGroups_;
        sortGroupsByTitle(sorted, appState_.sortOrder() == SortOrderType::ascending
                                      ? ComparisonResult::orderedAscending
                                      : ComparisonResult::orderedDescending);
        filteredGroups_ = std::move(sorted);
        return pageCountFor(filteredGroups_.size());
    }
    case SortByType::added:
    case SortByType::opened: {
        // Folders are opened up: every application is a cell of its own.
        QList<LaunchpadAppPtr> apps;
        for (const LaunchpadGroupPtr& group : allGroups_) {
            apps.append(group->apps());
        }
        sortAppsByDate(apps, appState_.sortBy() == SortByType::added ? AppDateKey::addedDate
                                                                      : AppDateKey::lastOpenedDate);
        QList<LaunchpadGroupPtr> groups;
        groups.reserve(apps.size());
        for (const LaunchpadAppPtr& app : apps) {
            groups.append(singleAppGroup(app));
        }
        filteredGroups_ = std::move(groups);
        return pageCountFor(filteredGroups_.size());
    }
    }
    filteredGroups_ = allGroups_;
    return countPages(filteredGroups_);
}

} // namespace ambrix
