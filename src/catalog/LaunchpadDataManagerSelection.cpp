// The selection step of a publish: a search over the applications while a query is set,
// otherwise the custom arrangement or one of the sorted views.
#include "catalog/LaunchpadDataManager.h"

#include "app/AppState.h"
#include "catalog/CatalogStore.h"
#include "catalog/LocalizedCompare.h"

#include <QLocale>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <limits>
#include <string_view>

namespace ambrix {

namespace {

// More kept collation keys than this (names of applications long gone, old titles) and they
// are all dropped and made again as needed.
constexpr qsizetype keptCollationKeys = 8192;

enum class Match { none, prefix, inside };

// The names are short, and a search tries up to nine of them for each of a thousand
// applications at every keystroke: the standard library's inline search does this with less
// overhead per call than QStringView's.
std::u16string_view u16(QStringView text)
{
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

Match matchOf(std::u16string_view name, std::u16string_view query)
{
    if (name.size() < query.size()) {
        return Match::none;
    }
    // A name equal to the query begins with it.
    if (name.starts_with(query)) {
        return Match::prefix;
    }
    return name.find(query) != std::u16string_view::npos ? Match::inside : Match::none;
}

// Byte order of two collation keys.
int compareKeys(const QByteArray& a, const QByteArray& b)
{
    return std::string_view(a.constData(), static_cast<std::size_t>(a.size()))
        .compare(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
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
    const std::u16string_view query = u16(normalizedQuery);
    auto consider = [&](int base, QStringView text) {
        const std::u16string_view name = u16(text);
        if (name.empty()) {
            return false;
        }
        if (best) {
            if (name.starts_with(query)) {
                best = base;
                return true;
            }
            return false;
        }
        switch (matchOf(name, query)) {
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
    if (consider(0, app.aliasLower())) {
        return best;
    }
    if (consider(1, app.nameLower()) || consider(2, app.aliasAbbr()) || consider(3, app.aliasFull())
        || consider(4, app.nameAbbr()) || consider(5, app.nameFull())) {
        return best;
    }
    // The file-system name often repeats the name, and then its keys repeat the name's keys. A
    // repeat scores no better than the earlier name did, so it is not searched again.
    if (!app.defaultNameLower().isEmpty() && app.defaultNameLower() != app.nameLower()
        && consider(6, app.defaultNameLower())) {
        return best;
    }
    if (app.defaultFull() != app.nameFull() && consider(7, app.defaultFull())) {
        return best;
    }
    if (app.defaultAbbr() != app.nameAbbr()) {
        consider(8, app.defaultAbbr());
    }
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

void LaunchpadDataManager::checkCollationKeys() const
{
    const QString locale = QLocale().name();
    if (locale != collationLocale_ || collationKeys_.size() > keptCollationKeys || appNameKeys_.size() > keptCollationKeys) {
        collationKeys_.clear();
        appNameKeys_.clear();
        collationLocale_ = locale;
    }
}

QByteArray LaunchpadDataManager::collationKey(const QString& text, const LocalizedStandardComparator& order) const
{
    auto found = collationKeys_.constFind(text);
    if (found == collationKeys_.constEnd()) {
        found = collationKeys_.insert(text, order.sortKey(text));
    }
    return *found;
}

void LaunchpadDataManager::adoptNameKeys(const QList<LaunchpadAppPtr>& apps, const QList<QByteArray>& keys,
                                         const QString& locale) const
{
    checkCollationKeys();
    if (locale != collationLocale_ || apps.size() != keys.size()) {
        return;
    }
    appNameKeys_.reserve(std::max(appNameKeys_.size(), apps.size()));
    for (qsizetype i = 0; i < apps.size(); ++i) {
        AppNameKey& entry = appNameKeys_[apps[i].get()];
        entry.name = apps[i]->boundedName();
        entry.key = keys[i];
        entry.made = true;
    }
}

QByteArray LaunchpadDataManager::appNameKey(const LaunchpadApp& app, const LocalizedStandardComparator& order) const
{
    AppNameKey& entry = appNameKeys_[&app];
    // A renamed application, or another one made where a gone one stood, gets its key afresh.
    if (!entry.made || entry.name != app.boundedName()) {
        entry.name = app.boundedName();
        entry.key = collationKey(app.boundedName(), order);
        entry.made = true;
    }
    return entry.key;
}

void LaunchpadDataManager::sortSearchResults(QList<SearchResult>& results) const
{
    checkCollationKeys();
    const LocalizedStandardComparator order;
    // The keys stay alive in `keys` while the sort moves small plain entries around.
    QList<QByteArray> keys;
    keys.reserve(results.size());
    struct Entry {
        int score;
        qsizetype result;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(results.size()));
    for (qsizetype i = 0; i < results.size(); ++i) {
        keys.append(appNameKey(*results[i].app, order));
        entries.push_back({results[i].score, i});
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.score != b.score) {
            return a.score < b.score;
        }
        const int byName = compareKeys(keys[a.result], keys[b.result]);
        if (byName != 0) {
            return byName < 0;
        }
        return results[a.result].app->id() < results[b.result].app->id();
    });
    QList<SearchResult> sorted;
    sorted.reserve(results.size());
    for (const Entry& entry : entries) {
        sorted.append(std::move(results[entry.result]));
    }
    results = std::move(sorted);
}

void LaunchpadDataManager::sortGroupsByTitle(QList<LaunchpadGroupPtr>& groups, ComparisonResult expected) const
{
    checkCollationKeys();
    const LocalizedStandardComparator order;
    struct Entry {
        QByteArray titleKey;
        LaunchpadGroupPtr group;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(groups.size()));
    for (const LaunchpadGroupPtr& group : groups) {
        entries.push_back({collationKey(group->displayTitle(), order), group});
    }
    const int wanted = static_cast<int>(expected);
    std::stable_sort(entries.begin(), entries.end(), [wanted](const Entry& a, const Entry& b) {
        const int result = compareKeys(a.titleKey, b.titleKey);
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
    const QList<SearchResult> results = sortedSearchResults(normalizedQuery);
    QList<LaunchpadGroupPtr> groups;
    groups.reserve(results.size());
    for (const SearchResult& result : results) {
        groups.append(singleAppGroup(result.app));
    }
    return groups;
}

QList<LaunchpadGroupPtr> LaunchpadDataManager::firstSearchResults(const QString& query, qsizetype count) const
{
    const QString normalized = normalizedSearchQuery(query);
    if (normalized.isEmpty()) {
        return {};
    }
    const QList<SearchResult> results = sortedSearchResults(normalized);
    QList<LaunchpadGroupPtr> groups;
    groups.reserve(std::min(count, results.size()));
    for (qsizetype i = 0; i < results.size() && i < count; ++i) {
        groups.append(singleAppGroup(results[i].app));
    }
    return groups;
}

QList<SearchResult> LaunchpadDataManager::sortedSearchResults(const QString& normalizedQuery) const
{
    QList<SearchResult> results;
    int index = 0;
    auto consider = [&](const LaunchpadAppPtr& app) {
        if (const std::optional<int> score = searchScore(*app, normalizedQuery)) {
            results.append({app, *score, index});
        }
        ++index;
    };
    if (appState_.showHiddenAppsInSearch()) {
        for (const LaunchpadAppPtr& app : searchableApps()) {
            consider(app);
        }
    } else {
        // Walked in place: a keystroke need not copy a thousand shared pointers first.
        for (const LaunchpadGroupPtr& group : allGroups_) {
            for (const LaunchpadAppPtr& app : group->apps()) {
                consider(app);
            }
        }
    }
    sortSearchResults(results);
    return results;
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
