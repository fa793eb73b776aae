/*
 * Tests for the catalog's models: how an app and a group derive a shown title, a cut title and
 * search keys from a name and alias, how a folder orders its apps for display, how an app is built
 * from a stored record, how opening is delayed, and how makeMainThreadReleased moves destruction
 * to the main thread. The helpers at the top build apps and groups with only the fields these
 * tests read. Several tests lean on process-wide state. AppState::shared holds the sort settings.
 * ScopedWorkspace installs a FakeWorkspace that supplies dates and records opened URLs.
 * test::advance and test::drainMainQueue drive the program's clock and main queue.
 */
#include "app/AppState.h"
#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadGroup.h"
#include "catalog/MainThreadRelease.h"
#include "catalog/SearchKeys.h"
#include "catalog/ShownTitle.h"
#include "platform/workspace/FakeWorkspace.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>

using namespace ambrix;
using platform::ApplicationDates;
using platform::FakeWorkspace;
using platform::ScopedWorkspace;

namespace {

// Builds an app with only id, name, alias and URL set. The id falls back to the name, so two apps
// made with the same name and no id share an id; tests that need them told apart pass ids. The URL
// embeds the whole name, however long.
LaunchpadAppPtr makeApp(const QString& name, const QString& alias = {}, const QString& id = {})
{
    LaunchpadApp::Fields fields;
    fields.id = id.isEmpty() ? name : id;
    fields.name = name;
    fields.alias = alias;
    fields.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
    return LaunchpadApp::make(std::move(fields));
}

LaunchpadGroupPtr makeGroup(bool isFolder, const QString& name, QList<LaunchpadAppPtr> apps)
{
    // Every group made here has the id "group" and zero for the two numbers before the folder
    // flag; only the flag, name and apps vary.
    return LaunchpadGroup::make({QStringLiteral("group"), name, std::move(apps), 0, 0, isFolder});
}

// Collects shown names in list order, so a comparison checks order as well as membership.
QStringList shownNames(const QList<LaunchpadAppPtr>& apps)
{
    QStringList names;
    for (const auto& app : apps) {
        names.append(app->shownName());
    }
    return names;
}

// Collects ids in list order, for cases where shown names tie and cannot tell apps apart.
QStringList ids(const QList<LaunchpadAppPtr>& apps)
{
    QStringList result;
    for (const auto& app : apps) {
        result.append(app->id());
    }
    return result;
}

// A UTC instant from seconds, so the date cases compare fixed points whatever the local time zone.
QDateTime at(qint64 secondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC);
}

} // namespace

// --- Titles -------------------------------------------------------------------------------

TEST(LaunchpadGroupTitle, FolderNameWinsAndAnEmptyOrAppLessCellIsUntitled)
{
    const auto mail = makeApp(QStringLiteral("Mail"));
    // A folder with a name shows that name.
    EXPECT_EQ(makeGroup(true, QStringLiteral("Work"), {mail})->displayTitle(), QStringLiteral("Work"));
    // An unnamed folder is "Untitled" even when it holds an app; a folder never borrows an app's
    // name.
    EXPECT_EQ(makeGroup(true, QString(), {mail})->displayTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(makeGroup(true, QString(), {})->displayTitle(), QStringLiteral("Untitled"));
    // A single cell with no app has nothing to show, so it is "Untitled" and its own name is
    // ignored.
    EXPECT_EQ(makeGroup(false, QStringLiteral("ignored"), {})->displayTitle(), QStringLiteral("Untitled"));
    // A single cell's own name is never shown.
    EXPECT_EQ(makeGroup(false, QStringLiteral("ignored"), {mail})->displayTitle(), QStringLiteral("Mail"));
}

TEST(LaunchpadGroupTitle, SingleCellFollowsTheAliasUntilItIsCleared)
{
    const auto mail = makeApp(QStringLiteral("Mail"), QStringLiteral("Mail Pro"));
    // The cell is made once; its title is read from the app on each call rather than fixed at
    // creation.
    const auto cell = makeGroup(false, QString(), {mail});
    EXPECT_EQ(cell->displayTitle(), QStringLiteral("Mail Pro"));
    mail->setAlias(QString());
    // With the alias cleared, the title falls back to the app's name.
    EXPECT_EQ(cell->displayTitle(), QStringLiteral("Mail"));
}

// Where a long title is cut: never inside a user-perceived character, and never inside a
// surrogate pair even where one character alone outruns the limit. The shown name, the text that
// is sorted by and the search keys are made from the cut title.
TEST(ShownTitle, CutsLongTextsAtACharacterBoundaryWithinTheLimit)
{
    // Builds a QString from UTF-32 code points, so a character outside the basic plane becomes a
    // surrogate pair of two UTF-16 units.
    const auto text = [](std::u32string_view characters) {
        return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
    };
    // Filler letters are one unit and one character each, so they place the character under test
    // at an exact unit offset.
    const auto filler = [](qsizetype units) { return QString(units, QLatin1Char('a')); };
    const QString smile = text(U"\U0001F600");
    const QString family = text(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flags = text(U"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA");
    const QString ka = text(U"\u0915");
    // Appended after the character under test so that every text runs well past the limit.
    const QString rest = filler(maxTitleLength);
    const struct Row {
        const char* name;
        QString text;
        // The expected cut length in UTF-16 units. For "a surrogate pair across the limit", the
        // filler takes max-1 units and the pair would take units max-1 and max, so it cannot fit
        // and the cut keeps max-1.
        qsizetype kept;
    } rows[] = {
        {"short", QStringLiteral("Mail"), 4},
        {"exactly the limit", filler(maxTitleLength), maxTitleLength},
        {"plain letters", filler(maxTitleLength * 4), maxTitleLength},
        {"a letter and its accent across the limit", filler(maxTitleLength - 1) + text(U"e\u0301") + rest, maxTitleLength - 1},
        {"a letter and two marks across the limit", filler(maxTitleLength - 2) + text(U"e\u0301\u0323") + rest,
         maxTitleLength - 2},
        {"a surrogate pair across the limit", filler(maxTitleLength - 1) + smile + rest, maxTitleLength - 1},
        {"a letter and three hundred emoji", QStringLiteral("a") + smile.repeated(300), maxTitleLength - 1},
        {"a joined emoji across the limit", filler(maxTitleLength - 3) + family + rest, maxTitleLength - 3},
        {"flags across the limit", filler(maxTitleLength - 3) + flags + rest, maxTitleLength - 3},
        // After a letter of an Indic or Thai script, Qt reports boundaries inside the emoji.
        {"a Devanagari letter and an emoji", filler(maxTitleLength - 2) + ka + smile + rest, maxTitleLength - 1},
        {"a Devanagari letter and a joined emoji", filler(maxTitleLength - 8) + ka + family + rest, maxTitleLength - 7},
        {"a Devanagari letter and a flag", filler(maxTitleLength - 4) + ka + flags + rest, maxTitleLength - 3},
        {"a Thai letter and an emoji", filler(maxTitleLength - 2) + text(U"\u0E01") + smile + rest, maxTitleLength - 1},
        {"a Devanagari letter and its vowel sign", filler(maxTitleLength - 1) + text(U"\u0915\u093F") + rest,
         maxTitleLength - 1},
        {"ideographs", text(U"\u4E2D\u6587").repeated(maxTitleLength), maxTitleLength},
        {"an ideograph of two units across the limit", filler(maxTitleLength - 1) + text(U"\U0002000B") + rest,
         maxTitleLength - 1},
        {"Hangul syllables", text(U"\uD55C\uAE00").repeated(maxTitleLength), maxTitleLength},
        {"a Hangul syllable of three jamo across the limit", filler(maxTitleLength - 2) + text(U"\u1112\u1161\u11AB") + rest,
         maxTitleLength - 2},
        {"one endless character", QStringLiteral("e") + QString(maxTitleLength * 2, QChar(0x0301)), maxTitleLength},
        // A letter under marks written as surrogate pairs: the limit falls inside a pair.
        {"one endless character of pairs", QStringLiteral("a") + text(U"\U000101FD").repeated(maxTitleLength),
         maxTitleLength - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row is checked three ways: the expected length, that the cut is a prefix of the
        // input, and that no surrogate is left without its partner.
        const QString cut = boundedTitle(row.text);
        EXPECT_EQ(cut.size(), row.kept);
        EXPECT_TRUE(row.text.startsWith(cut));
        EXPECT_FALSE(test::holdsHalfAPair(cut));

        // The same text serves as name and alias, so shownName (which follows the alias) and the
        // name-derived values must all come out as the same cut.
        const auto app = makeApp(row.text, row.text);
        EXPECT_EQ(app->shownName(), cut);
        EXPECT_EQ(app->boundedName(), cut);
        // Every search key, from both the name and the alias, is checked for a lone surrogate; the
        // streamed size tells which key failed.
        for (const QString& key : {app->nameLower(), app->nameFull(), app->nameAbbr(), app->aliasFull(), app->aliasAbbr()}) {
            EXPECT_FALSE(test::holdsHalfAPair(key)) << key.size();
        }
        // A folder named with the text shows the same cut as the app.
        EXPECT_EQ(makeGroup(true, row.text, {app})->displayTitle(), cut);
    }
    const QString mail = QStringLiteral("Mail");
    // Comparing data pointers shows that a text within the limit comes back in its own shared
    // buffer.
    EXPECT_EQ(boundedTitle(mail).constData(), mail.constData()) << "a short text is shared, not copied";
}

// A name, an alias or a folder's name of megabytes is kept whole, while its title, the text it is
// sorted by and its search keys are made from its cut start.
TEST(ShownTitle, MegabyteNamesAreKeptWholeAndShownAndSearchedCut)
{
    // 20,000 ideographs and a word of 1,000,000 units, both far past the limit.
    const QString ideographs = QString(20'000, QChar(0x4E2D));
    const QString word = QStringLiteral("mail").repeated(250'000);
    const auto app = makeApp(ideographs, word);
    // The stored name and alias stay whole; only derived values are cut.
    EXPECT_TRUE(app->name() == ideographs && app->alias() == word);
    EXPECT_EQ(app->shownName().size(), maxTitleLength);
    EXPECT_EQ(app->boundedName().size(), maxTitleLength);
    EXPECT_EQ(app->nameLower().size(), maxTitleLength);
    // Each ideograph reads as one syllable of a few letters.
    EXPECT_EQ(app->nameAbbr().size(), maxTitleLength);
    // The full key may spell each kept ideograph as several letters, so it is bounded by six units
    // per kept unit rather than by the limit.
    EXPECT_LE(app->nameFull().size(), 6 * maxTitleLength);
    // The alias is plain lower-case letters, so its full key keeps exactly the limit.
    EXPECT_EQ(app->aliasFull().size(), maxTitleLength);

    // setAlias recomputes the alias's values from the new text; the stored alias is 4 units longer
    // than the word.
    app->setAlias(word + QStringLiteral(" pro"));
    EXPECT_EQ(app->alias().size(), word.size() + 4);
    EXPECT_EQ(app->aliasLower().size(), maxTitleLength);
    EXPECT_EQ(app->aliasFull().size(), maxTitleLength);
    // Within the cut start the alias is one unbroken run of letters, so its initials are just its
    // first letter; the " pro" lies past the cut and adds no initial.
    EXPECT_EQ(app->aliasAbbr(), QStringLiteral("m"));
    // A single cell's title follows the alias and is cut like it.
    EXPECT_EQ(makeGroup(false, QString(), {app})->displayTitle().size(), maxTitleLength);

    const auto folder = makeGroup(true, QStringLiteral("Work"), {app});
    // Renaming a folder keeps the whole name while its title is cut.
    folder->setName(word);
    EXPECT_TRUE(folder->name() == word);
    EXPECT_EQ(folder->displayTitle().size(), maxTitleLength);
}

// --- Search keys ----------------------------------------------------------------------------

TEST(LaunchpadAppKeys, AreComputedFromTheThreeNamesAndFollowTheAlias)
{
    LaunchpadApp::Fields fields;
    fields.name = QStringLiteral("Quill Studio Code");
    fields.defaultName = QStringLiteral("Code Insiders");
    // No alias is given, so both alias keys start empty.
    const auto app = LaunchpadApp::make(fields);

    // The expected keys come from the same makeSearchKeys the app uses, so the test checks which
    // text feeds each key, not the key format.
    const SearchKeys name = makeSearchKeys(fields.name);
    const SearchKeys defaultName = makeSearchKeys(fields.defaultName);
    EXPECT_EQ(app->nameFull(), name.full);
    EXPECT_EQ(app->nameAbbr(), name.initials);
    EXPECT_EQ(app->defaultFull(), defaultName.full);
    EXPECT_EQ(app->defaultAbbr(), defaultName.initials);
    EXPECT_TRUE(app->aliasFull().isEmpty());
    EXPECT_TRUE(app->aliasAbbr().isEmpty());
    // Guards the equalities above against passing only because both sides are empty.
    ASSERT_FALSE(name.full.isEmpty());

    // Setting an alias recomputes the alias keys and moves the shown name to the alias.
    app->setAlias(QStringLiteral("My Editor"));
    EXPECT_EQ(app->aliasFull(), makeSearchKeys(QStringLiteral("My Editor")).full);
    EXPECT_EQ(app->aliasAbbr(), makeSearchKeys(QStringLiteral("My Editor")).initials);
    EXPECT_EQ(app->shownName(), QStringLiteral("My Editor"));
    // The other keys never move.
    EXPECT_EQ(app->nameFull(), name.full);

    // Clearing the alias empties its keys, and the shown name falls back to the name.
    app->setAlias(QString());
    EXPECT_TRUE(app->aliasFull().isEmpty());
    EXPECT_TRUE(app->aliasAbbr().isEmpty());
    EXPECT_EQ(app->shownName(), fields.name);
}

TEST(LaunchpadAppKeys, AnAliasGivenAtCreationHasItsKeys)
{
    // An alias passed at creation gets its keys without a call to setAlias.
    const auto app = makeApp(QStringLiteral("Terminal"), QStringLiteral("Shell Window"));
    EXPECT_EQ(app->aliasFull(), makeSearchKeys(QStringLiteral("Shell Window")).full);
    EXPECT_EQ(app->aliasAbbr(), makeSearchKeys(QStringLiteral("Shell Window")).initials);
}

// --- Application order in a folder ----------------------------------------------------------

TEST(LaunchpadGroupOrder, NameSortComparesLikeTheFileManagerInBothDirections)
{
    // Stored order is "app 2", "Zed", "App 10". Ascending puts "app 2" before "App 10": case is
    // ignored and the digit runs compare by value, 2 < 10. A plain text compare would put "App 10"
    // first.
    const auto folder = makeGroup(true, QStringLiteral("Tools"),
                                  {makeApp(QStringLiteral("app 2")), makeApp(QStringLiteral("Zed")),
                                   makeApp(QStringLiteral("App 10"))});
    EXPECT_EQ(shownNames(folder->displayApps(SortByType::name, SortOrderType::descending)),
              (QStringList{QStringLiteral("Zed"), QStringLiteral("App 10"), QStringLiteral("app 2")}));
    EXPECT_EQ(shownNames(folder->displayApps(SortByType::name, SortOrderType::ascending)),
              (QStringList{QStringLiteral("app 2"), QStringLiteral("App 10"), QStringLiteral("Zed")}));
    // The stored order is untouched.
    EXPECT_EQ(shownNames(folder->apps()),
              (QStringList{QStringLiteral("app 2"), QStringLiteral("Zed"), QStringLiteral("App 10")}));
}

TEST(LaunchpadGroupOrder, NameSortUsesAliasesAndKeepsEqualNamesInStoredOrder)
{
    // Three names equal but for case, and one app whose alias sorts first.
    const auto folder = makeGroup(true, QStringLiteral("Mail"),
                                  {makeApp(QStringLiteral("mail"), {}, QStringLiteral("first")),
                                   makeApp(QStringLiteral("Zulu"), QStringLiteral("Alpha"), QStringLiteral("aliased")),
                                   makeApp(QStringLiteral("Mail"), {}, QStringLiteral("second")),
                                   makeApp(QStringLiteral("MAIL"), {}, QStringLiteral("third"))});
    // The alias "Alpha" leads; the three equal names keep their stored order first, second, third.
    EXPECT_EQ(ids(folder->displayApps(SortByType::name, SortOrderType::ascending)),
              (QStringList{QStringLiteral("aliased"), QStringLiteral("first"), QStringLiteral("second"),
                           QStringLiteral("third")}));
    // Descending does not reverse ties: the equal names still run first, second, third, and only
    // the aliased app moves, to the end.
    EXPECT_EQ(ids(folder->displayApps(SortByType::name, SortOrderType::descending)),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                           QStringLiteral("aliased")}));
}

TEST(LaunchpadGroupOrder, EverySortButNameKeepsTheStoredOrder)
{
    const auto folder = makeGroup(true, QStringLiteral("Tools"),
                                  {makeApp(QStringLiteral("Zed")), makeApp(QStringLiteral("app 2")),
                                   makeApp(QStringLiteral("App 10"))});
    // Custom, added and opened sorts all return the stored list unchanged in both orders; the
    // comparison is of the app pointers themselves.
    for (SortByType sort : {SortByType::custom, SortByType::added, SortByType::opened}) {
        for (SortOrderType order : {SortOrderType::ascending, SortOrderType::descending}) {
            EXPECT_EQ(folder->displayApps(sort, order), folder->apps());
        }
    }
}

TEST(LaunchpadGroupOrder, ReadsTheSortSettings)
{
    // The shared state outlives this test; its settings are changed here and only the order is put
    // back, to ascending, at the end, leaving sortBy at custom.
    AppState& state = AppState::shared();
    const auto folder = makeGroup(true, QStringLiteral("Tools"),
                                  {makeApp(QStringLiteral("app 2")), makeApp(QStringLiteral("Zed")),
                                   makeApp(QStringLiteral("App 10"))});
    state.setSortBy(SortByType::name);
    state.setSortOrder(SortOrderType::descending);
    // Without arguments, displayApps reads the sort and order from the shared state on each call.
    EXPECT_EQ(shownNames(folder->displayApps()),
              (QStringList{QStringLiteral("Zed"), QStringLiteral("App 10"), QStringLiteral("app 2")}));
    state.setSortBy(SortByType::custom);
    EXPECT_EQ(folder->displayApps(), folder->apps());
    // Puts the shared order back to ascending.
    state.setSortOrder(SortOrderType::ascending);
}

// --- Building from a stored row -------------------------------------------------------------

class LaunchpadAppFromRecord : public ::testing::Test {
protected:
    // Fills every field but alias and hidden, which stay at their defaults; the bare record below
    // shows those as empty and false.
    AppRecord record(const QUrl& url) const
    {
        AppRecord row;
        row.id = QStringLiteral("6F1C2D3E-0000-4000-8000-000000000001");
        row.bundleId = QStringLiteral("org.example.writer");
        row.bundleName = QStringLiteral("Writer");
        row.version = QStringLiteral("2.1");
        row.build = QStringLiteral("210");
        row.name = QStringLiteral("Writer Deluxe");
        row.order = 3;
        row.url = url;
        return row;
    }

    // Declared before the scope, so the fake is built first and outlives the ScopedWorkspace that
    // installs it for each test.
    FakeWorkspace workspace;
    ScopedWorkspace scope{workspace};
};

TEST_F(LaunchpadAppFromRecord, TakesTheRowAndFillsTheRest)
{
    // The fake workspace has no dates for this URL and nothing is listed, so the app finds nothing
    // there.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nowhere/Writer.app"));
    AppRecord row = record(url);
    row.alias = QStringLiteral("Notes");
    row.hidden = true;
    // The second argument is what isSourceUnavailable reports: true here, false for the bare
    // record below.
    const auto app = LaunchpadApp::make(row, true);
    EXPECT_EQ(app->id(), row.id);
    EXPECT_EQ(app->name(), QStringLiteral("Writer Deluxe"));
    EXPECT_EQ(app->alias(), QStringLiteral("Notes"));
    EXPECT_EQ(app->aliasFull(), makeSearchKeys(QStringLiteral("Notes")).full);
    EXPECT_EQ(app->order(), 3);
    EXPECT_TRUE(app->hidden());
    EXPECT_EQ(app->url(), url);
    EXPECT_TRUE(app->isSourceUnavailable());
    EXPECT_EQ(app->bundleId(), row.bundleId);
    EXPECT_EQ(app->bundleName(), row.bundleName);
    EXPECT_EQ(app->version(), row.version);
    EXPECT_EQ(app->build(), row.build);
    // The record sets no category, so the app has none.
    EXPECT_TRUE(app->categoryType().isEmpty());
    // Nothing lies at the URL: no file name to take, no dates.
    EXPECT_TRUE(app->defaultName().isEmpty());
    EXPECT_FALSE(app->addedDate());
    EXPECT_FALSE(app->lastOpenedDate());

    // An item the last scan listed counts as there without a look at the disk.
    const QSet<QString> listed{QStringLiteral("/nowhere/Writer.app/")};
    // The third argument is the set of paths the last scan listed. This URL with its trailing "/"
    // matches the entry, so the item counts as present and its default name comes from the file
    // name without ".app".
    EXPECT_EQ(LaunchpadApp::make(record(QUrl::fromLocalFile(QStringLiteral("/nowhere/Writer.app/"))), false, &listed)
                  ->defaultName(),
              QStringLiteral("Writer"));

    AppRecord bare = record(url);
    const auto plain = LaunchpadApp::make(bare, false);
    EXPECT_TRUE(plain->alias().isEmpty());
    EXPECT_FALSE(plain->hidden());
    EXPECT_FALSE(plain->isSourceUnavailable());
}

// The file name loses its ".app" as the scan's names do, and nothing else: a version stays.
TEST_F(LaunchpadAppFromRecord, DefaultNameIsTheFileNameWithoutTheApplicationExtension)
{
    // Each case pairs a path with the default name expected from it.
    struct Case {
        const char* path;
        const char* defaultName;
    };
    // A trailing "/" changes nothing, a dotted version stays in the name, and a name without
    // ".app" is kept whole.
    for (const Case& c : {Case{"/apps/Foo.app", "Foo"}, Case{"/apps/Foo.app/", "Foo"},
                          Case{"/apps/Cewo Reader 2.5.app/", "Cewo Reader 2.5"}, Case{"/apps/Viewer 3.1", "Viewer 3.1"}}) {
        const QString path = QString::fromUtf8(c.path);
        const QSet<QString> listed{path}; // there, without a look at the disk
        const auto app = LaunchpadApp::make(record(QUrl::fromLocalFile(path)), false, &listed);
        EXPECT_EQ(app->defaultName(), QString::fromUtf8(c.defaultName)) << c.path;
    }
}

TEST_F(LaunchpadAppFromRecord, AddedFallsBackToCreationAndLastOpenedIsLastUsed)
{
    struct Case {
        std::optional<QDateTime> creation, added, lastUsed;
        std::optional<QDateTime> expectedAdded;
    };
    // Worked cases: with no added date the creation date is used (100); an added date wins over
    // creation (200 over 100); with neither there is none. The last-opened date is always the
    // last-used date as given.
    const Case cases[] = {
        {at(100), std::nullopt, at(300), at(100)},
        {at(100), at(200), at(300), at(200)},
        {std::nullopt, at(200), std::nullopt, at(200)},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/Applications/Writer.app"));
    for (const Case& c : cases) {
        // Each case overwrites the fake's dates for the same URL before a fresh app is built.
        workspace.dates[url] = ApplicationDates{c.creation, c.added, c.lastUsed};
        const auto app = LaunchpadApp::make(record(url), false);
        EXPECT_EQ(app->addedDate(), c.expectedAdded);
        EXPECT_EQ(app->lastOpenedDate(), c.lastUsed);
    }
}

// --- Opening --------------------------------------------------------------------------------

TEST(LaunchpadAppOpen, OpensThroughTheWorkspaceAfterFiftyMillisecondsAndKeepsTheAppAlive)
{
    FakeWorkspace workspace;
    ScopedWorkspace scope(workspace);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/Applications/Mail.app"));
    // Observes the app's lifetime without owning it.
    std::weak_ptr<LaunchpadApp> watch;
    {
        LaunchpadApp::Fields fields;
        fields.name = QStringLiteral("Mail");
        fields.url = url;
        // The app's only strong owner goes out of scope right after open(), so whatever keeps it
        // alive must come from open itself.
        auto app = LaunchpadApp::make(fields);
        watch = app;
        app->open();
    }
    // Running the queued main-thread work does not open yet: the open waits on the clock, and the
    // app is still alive.
    test::drainMainQueue();
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
    EXPECT_FALSE(watch.expired());

    // test::advance takes seconds: at 49 ms nothing has opened.
    test::advance(0.049);
    EXPECT_TRUE(workspace.openedUrls.isEmpty());

    // At the 50th millisecond the URL opens once, and the app is released as the pending open lets
    // go of it.
    test::advance(0.001);
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{url});
    EXPECT_TRUE(watch.expired());

    // A further second brings no second open.
    test::advance(1.0);
    EXPECT_EQ(workspace.openedUrls.size(), 1);
}

TEST(LaunchpadAppOpen, ABundleDeletedSinceTheScanOpensNothing)
{
    const QString folder = test::makeTempDir(QStringLiteral("deleted-bundle"));
    const QString bundle = folder + QStringLiteral("/Gone.app");
    const QString marker = folder + QStringLiteral("/started");
    // The Info.plist names the executable "gone" so that a real open would have a program to
    // start.
    ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                                QByteArrayLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                  "<key>CFBundleExecutable</key><string>gone</string></dict></plist>")));
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/gone");
    // The script only creates the marker file, so whether it ran can be checked afterwards.
    ASSERT_TRUE(test::writeFile(executable, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"));
    // Owner read, write and execute, so the script could run if started.
    QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    LaunchpadApp::Fields fields;
    fields.name = QStringLiteral("Gone");
    fields.url = QUrl::fromLocalFile(bundle);
    const auto app = LaunchpadApp::make(fields);
    // The bundle is removed after the app is made and before it is opened.
    ASSERT_TRUE(QDir(bundle).removeRecursively());

    app->open();
    // Advancing by openDelay lets the delayed open run.
    test::advance(LaunchpadApp::openDelay);
    // The system workspace refuses the vanished URL, and the missing marker shows the script never
    // ran.
    EXPECT_FALSE(platform::SystemWorkspace().openApplication(app->url()));
    EXPECT_FALSE(QFile::exists(marker));
}

// --- Release --------------------------------------------------------------------------------

namespace {
// Records, on destruction, which thread ran the destructor; the target is atomic because it is
// written on one thread and read on another.
struct ReleaseProbe {
    explicit ReleaseProbe(std::atomic<QThread*>& where) : where(where) {}
    ~ReleaseProbe() { where.store(QThread::currentThread()); }
    std::atomic<QThread*>& where;
};
} // namespace

TEST(MainThreadRelease, ModelsDroppedOnAnotherThreadAreDestroyedOnTheMainThread)
{
    std::atomic<QThread*> where{nullptr};
    std::thread worker([&where] {
        // Made and dropped on the worker thread, so its destruction is handed to the main thread.
        auto probe = makeMainThreadReleased(new ReleaseProbe(where));
        probe.reset();
    });
    worker.join();
    // After the worker ends the probe still lives: nothing was destroyed on the worker.
    EXPECT_EQ(where.load(), nullptr);
    // Running the main queue carries out the handed-over destruction, on the application's thread.
    test::drainMainQueue();
    EXPECT_EQ(where.load(), QCoreApplication::instance()->thread());

    // On the main thread it goes at once.
    where.store(nullptr);
    // Dropped on the main thread, the probe is destroyed during reset itself.
    makeMainThreadReleased(new ReleaseProbe(where)).reset();
    EXPECT_EQ(where.load(), QThread::currentThread());
}
