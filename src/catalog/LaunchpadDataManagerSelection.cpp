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

// The lower-cased text, without allocating for the common short all-ASCII name: the letters
// go into a buffer on the stack. Any other text takes the general lower-casing.
class LoweredName {
public:
    explicit LoweredName(const QString& text)
    {
        const qsizetype size = text.size();
        if (size <= capacity) {
            const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
            char16_t seen = 0;
            for (qsizetype i = 0; i < size; ++i) {
                const char16_t c = data[i];
                seen |= c;
                buffer_[i] = static_cast<char16_t>(c + (static_cast<char16_t>(c - u'A') < 26 ? u'a' - u'A' : 0));
            }
            if (seen < 0x80) {
                view_ = QStringView(buffer_, size);
                return;
            }
        }
        fallback_ = text.toLower();
        view_ = fallback_;
    }

    LoweredName(const LoweredName&) = delete; // the view may point into this object
    LoweredName& operator=(const LoweredName&) = delete;

    QStringView view() const { return view_; }

private:
    static constexpr qsizetype capacity = 96;
    char16_t buffer_[capacity];
    QString fallback_;
    QStringView view_;
};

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
    if (consider(0, LoweredName(app.alias()).view())) {
        return best;
    }
    const LoweredName name(app.name());
    if (consider(1, name.view()) || consider(2, app.aliasAbbr()) || consider(3, app.aliasFull())
        || consider(4, app.nameAbbr()) || consider(5, app.nameFull())) {
        return best;
    }
    // The file-system name often repeats the name, and then its keys repeat the name's keys. A
    // repeat scores no better than the earlier name did, so it is not searched again.
    if (!app.defaultName().isEmpty()) {
        const LoweredName defaultName(app.defaultName());
        if (defaultName.view() != name.view() && consider(6, defaultName.view())) {
            return best;
        }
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
    if (locale != collationLocale_ || collationKeys_.size() > keptCollationKeys) {
        collationKeys_.clear();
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
        keys.append(collationKey(results[i].app->name(), order));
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
