// The search keys of a load are made after its first picture, on a background thread; a search
// typed before they are ready, or while they are being made, still finds every application.
#include "DataManagerFixture.h"

#include <QThreadPool>

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

QList<LaunchpadGroupPtr> namedGroups()
{
    return {
        single(QStringLiteral("calc"), 0, 0, makeApp(AppValues{QStringLiteral("calc"), QStringLiteral("计算器"), {}, {}, {}, {}})),
        single(QStringLiteral("code"), 0, 1,
               makeApp(AppValues{QStringLiteral("code"), QStringLiteral("Visual Studio Code"), {}, {}, {}, {}})),
        single(QStringLiteral("mail"), 0, 2,
               makeApp(AppValues{QStringLiteral("mail"), QStringLiteral("Mail"), QStringLiteral("Post Office"), {}, {}, {}})),
        folder(QStringLiteral("F"), QStringLiteral("Tools"),
               {makeApp(AppValues{QStringLiteral("term"), QStringLiteral("Zed"), {}, QStringLiteral("Hyper Terminal"), {}, {}})},
               0, 3),
    };
}

} // namespace

TEST_F(DataManagerTest, ASearchFindsEveryApplicationBeforeAndWhileItsKeysAreMadeInTheBackground)
{
    // Queries that only the search keys match: pinyin initials, name initials, alias initials,
    // the file name's initials.
    const std::pair<QString, QString> queries[] = {
        {QStringLiteral("jsq"), QStringLiteral("calc")},
        {QStringLiteral("vsc"), QStringLiteral("code")},
        {QStringLiteral("po"), QStringLiteral("mail")},
        {QStringLiteral("ht"), QStringLiteral("term")},
    };
    const auto searchAll = [&](const char* when) {
        for (const auto& [query, appId] : queries) {
            SCOPED_TRACE(std::string(when) + ": " + query.toStdString());
            manager.setCurrentSearchQuery(query);
            manager.publishDisplayUpdate(DisplayUpdateMode::structure);
            ASSERT_FALSE(lastUpdate().groups.isEmpty());
            ASSERT_EQ(lastUpdate().groups.first()->apps().size(), 1);
            EXPECT_EQ(lastUpdate().groups.first()->apps().first()->id(), appId);
        }
    };

    store.load = {namedGroups(), true};
    manager.reloadFromStore();
    drainMainQueue();
    searchAll("typed at once");

    // Once the keys are being made on their background thread, searches keep finding the same.
    store.load = {namedGroups(), true};
    manager.reloadFromStore();
    drainMainQueue();
    advance(LaunchpadDataManager::searchKeysDelay);
    for (int round = 0; round < 20; ++round) {
        searchAll("typed while the keys are made");
    }
    manager.setCurrentSearchQuery(QString());
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
}

TEST_F(DataManagerTest, NameKeysMadeInTheBackgroundSortTheResultsAsKeysMadeAtTheSearch)
{
    // Results of one score are in name order; the names' keys made in the background must
    // each land with their own application.
    const QStringList names = {QStringLiteral("Ap Delta"), QStringLiteral("ap alpha"), QStringLiteral("Ap Échelle"),
                               QStringLiteral("ap bravo"), QStringLiteral("Ap charlie")};
    // Applications made afresh for each load, so that no key of an earlier search is kept.
    const auto groups = [&] {
        QList<LaunchpadGroupPtr> made;
        for (int i = 0; i < names.size(); ++i) {
            const QString id = QStringLiteral("app%1").arg(i);
            made.append(single(id, 0, i, makeApp(AppValues{id, names[i], {}, {}, {}, {}})));
        }
        return made;
    };
    const auto resultNames = [&] {
        manager.setCurrentSearchQuery(QStringLiteral("ap"));
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
        QStringList shown;
        for (const LaunchpadGroupPtr& group : lastUpdate().groups) {
            shown.append(group->apps().first()->name());
        }
        manager.setCurrentSearchQuery(QString());
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
        return shown;
    };
    const QStringList expected = {QStringLiteral("ap alpha"), QStringLiteral("ap bravo"), QStringLiteral("Ap charlie"),
                                  QStringLiteral("Ap Delta"), QStringLiteral("Ap Échelle")};

    store.load = {groups(), true};
    manager.reloadFromStore();
    drainMainQueue();
    EXPECT_EQ(resultNames(), expected);

    // A new load: its applications get their keys in the background before any search.
    store.load = {groups(), true};
    manager.reloadFromStore();
    drainMainQueue();
    advance(LaunchpadDataManager::searchKeysDelay);
    QThreadPool::globalInstance()->waitForDone();
    drainMainQueue();
    EXPECT_EQ(resultNames(), expected);
}

TEST_F(DataManagerTest, TheFirstResultsOfAQueryAreTheFirstTilesItsSearchShows)
{
    // What is made ready while a query waits for its quiet must be what its search then shows.
    QList<LaunchpadGroupPtr> groups = namedGroups();
    for (int i = 0; i < 30; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        groups.append(single(id, 1 + i / 16, i % 16,
                             makeApp(AppValues{id, QStringLiteral("Mx %1").arg(29 - i), {}, {}, {}, {}})));
    }
    store.load = {groups, true};
    manager.reloadFromStore();
    drainMainQueue();
    for (const QString& query : {QStringLiteral("m"), QStringLiteral("MX 1"), QStringLiteral("  po "), QStringLiteral("zz")}) {
        SCOPED_TRACE(query.toStdString());
        manager.setCurrentSearchQuery(query);
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
        const auto named = [](const QList<LaunchpadGroupPtr>& groups) {
            QStringList names;
            for (const LaunchpadGroupPtr& group : groups) {
                names.append(group->id() + u':' + group->apps().first()->id());
            }
            return names;
        };
        EXPECT_EQ(named(manager.firstSearchResults(query, 16)), named(lastUpdate().groups.mid(0, 16)));
    }
    EXPECT_TRUE(manager.firstSearchResults(QStringLiteral("   "), 16).isEmpty());
    manager.setCurrentSearchQuery(QString());
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
}
