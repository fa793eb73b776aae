// A seeded random session of the real program: clicks, drags, wheel turns, keys, typing, the "…"
// menu's style and sort choices, the preferences' grid size and sort, the tiles' menus, hides and
// shows, for about a minute. It ends with Ctrl+Q, starts the program again and compares the
// arrangement with the one the first run left. It fails when the program dies, stops taking keys
// (Ctrl+Q does not quit it), or leaves a store that is not sound (sqlite's check; every bundle
// stored once, no empty cell, no application of a cell that is not there), and prints the seed
// and the actions that led there. Tests of single widgets once passed while the assembled program
// crashed after a style switch; a random session found that in twenty actions.
//
// CI runs one fixed seed. By hand: AMBRIX_RANDOM_SEED=<number> (or "time" for a fresh one) and
// AMBRIX_RANDOM_SECONDS=<seconds>, with --gtest_filter='RandomSession.*'.
//
// Until its end the session never confirms an uninstall and never quits: it chooses no tile menu
// row that could be Uninstall, no background menu row below the browsing styles, never presses
// Ctrl+Q, and closes any other window of the program (the uninstaller's and the preferences among
// them) with Escape before it acts again.
#include "journeys/JourneyFixture.h"

#include <QDateTime>

#include <array>
#include <random>

using namespace ambrix::test::journeys;

namespace {

// The seed CI runs, unless AMBRIX_RANDOM_SEED says otherwise: before the style switch returned
// its cells to the pool, this one died at its 43rd action (a key after a switch back to pages).
constexpr quint64 ciSeed = 4;
constexpr int ciSeconds = 60;

quint64 sessionSeed()
{
    const QString value = qEnvironmentVariable("AMBRIX_RANDOM_SEED");
    if (value == QStringLiteral("time")) {
        return static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    }
    bool ok = false;
    const quint64 seed = value.toULongLong(&ok);
    return ok ? seed : ciSeed;
}

int sessionSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("AMBRIX_RANDOM_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : ciSeconds;
}

// The keys a person presses at the launcher, short of those that quit or open other windows.
const QStringList& safeKeys()
{
    static const QStringList keys = {
        QStringLiteral("Left"),      QStringLiteral("Right"),      QStringLiteral("Up"),        QStringLiteral("Down"),
        QStringLiteral("Return"),    QStringLiteral("Escape"),     QStringLiteral("Tab"),       QStringLiteral("BackSpace"),
        QStringLiteral("ctrl+Left"), QStringLiteral("ctrl+Right"), QStringLiteral("Page_Up"),   QStringLiteral("Page_Down"),
        QStringLiteral("Home"),      QStringLiteral("End"),        QStringLiteral("space"),     QStringLiteral("Delete"),
        QStringLiteral("ctrl+Escape")};
    return keys;
}

// What a person types into the search: beginnings of the applications' names, and misses.
const QStringList& words()
{
    static const QStringList list = {QStringLiteral("b"),  QStringLiteral("am"), QStringLiteral("ir"),
                                     QStringLiteral("e"),  QStringLiteral("ha"), QStringLiteral("zz"),
                                     QStringLiteral("ce"), QStringLiteral("o"),  QStringLiteral("gla")};
    return list;
}

} // namespace

class RandomSession : public Journey {
protected:
    enum class Action {
        clickCell,
        clickAnywhere,
        drag,
        wheel,
        key,
        typeWord,
        barMenu,
        tileMenu,
        backgroundMenu,
        toggle,
        longPress,
        clickSearchField,
        preferences,
    };

    // Weights of the actions, in the order above.
    static constexpr int weights[] = {12, 8, 12, 6, 12, 8, 10, 10, 3, 7, 4, 3, 4};

    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // More applications than a page holds, so that pages turn and the scroll has a length:
        // the fixture's nine first, then made-up ones.
        SampleAppOptions options;
        options.names = appNames();
        options.count = 44;
        options.iconSizes = {128};
        const SampleAppSet set = makeSampleApps(home_ + QStringLiteral("/Applications"), options);
        ASSERT_TRUE(set.ok()) << set.error.toStdString();
    }

    QString storePath() const { return home_ + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite"); }

    // The store's own check, read-only: "ok" when it is sound, else what sqlite found.
    QString integrity() const
    {
        const QByteArray path = storePath().toLocal8Bit();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            return QStringLiteral("cannot open the store: ") + error;
        }
        sqlite3_busy_timeout(db, 3000);
        QStringList found;
        sqlite3_stmt* statement = nullptr;
        int step = sqlite3_prepare_v2(db, "pragma integrity_check", -1, &statement, nullptr);
        if (step == SQLITE_OK) {
            while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
                found.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
            }
        }
        if (step != SQLITE_DONE) {
            found.append(QStringLiteral("sqlite: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return found.join(u'\n');
    }

    // What is wrong with the stored arrangement beyond sqlite's own check: a bundle stored more
    // than once, a cell without applications, an application of a cell that is not there. Empty
    // when nothing is.
    std::string arrangementFaults() const
    {
        const QByteArray path = storePath().toLocal8Bit();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return "cannot open the store";
        }
        sqlite3_busy_timeout(db, 3000);
        QStringList faults;
        const std::pair<const char*, const char*> checks[] = {
            {"stored more than once: ", "SELECT url || ' x' || count(*) FROM AppEntity GROUP BY url HAVING count(*) > 1"},
            {"empty cell: ", "SELECT g.id FROM GroupEntity g WHERE NOT EXISTS "
                             "(SELECT 1 FROM AppEntity a WHERE a.group_rowid = g.pk)"},
            {"in a cell that is not there: ", "SELECT a.url FROM AppEntity a WHERE a.group_rowid IS NOT NULL AND "
                                              "NOT EXISTS (SELECT 1 FROM GroupEntity g WHERE g.pk = a.group_rowid)"},
        };
        for (const auto& [what, query] : checks) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
                faults.append(QStringLiteral("sqlite: ") + QString::fromUtf8(sqlite3_errmsg(db)));
                continue;
            }
            while (sqlite3_step(statement) == SQLITE_ROW) {
                faults.append(QString::fromLatin1(what)
                              + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return faults.join(u'\n').toStdString();
    }

    // The arrangement, one line per application, in a sequence that does not depend on ties.
    std::string arrangement() const
    {
        QStringList lines;
        for (const StoredApp& app : storedApps()) {
            lines.append(QStringLiteral("%1 in %2%3 @%4.%5 #%6%7")
                             .arg(app.name, app.groupId, app.inFolder ? QStringLiteral(" (folder)") : QString())
                             .arg(app.page)
                             .arg(app.order)
                             .arg(app.groupIndex)
                             .arg(app.hidden ? QStringLiteral(" hidden") : QString()));
        }
        lines.sort();
        return lines.join(u'\n').toStdString();
    }

    int hiddenCount() const
    {
        int count = 0;
        for (const StoredApp& app : storedApps()) {
            count += app.hidden ? 1 : 0;
        }
        return count;
    }

    // The program's output from its first sanitizer report on (the report's head names the fault),
    // or the end of its output when there is none.
    std::string report() const
    {
        QFile file(root_.path() + QStringLiteral("/ambrix.log"));
        if (!file.open(QIODevice::ReadOnly)) {
            return "(no program output)";
        }
        const QString all = QString::fromUtf8(file.readAll());
        static const QRegularExpression start(QStringLiteral("==\\d+==ERROR|runtime error:|ASSERT|Segmentation"));
        const QRegularExpressionMatch match = start.match(all);
        const QString from = match.hasMatch() ? all.mid(std::max<qsizetype>(0, match.capturedStart() - 400), 12000)
                                              : all.right(6000);
        return from.toStdString();
    }

    std::string story() const
    {
        return "seed " + std::to_string(seed_) + " (rerun: AMBRIX_RANDOM_SEED=" + std::to_string(seed_)
               + "), after " + std::to_string(steps_.size()) + " actions:\n" + steps_.join(u' ').toStdString();
    }

    void note(const QString& step) { steps_.append(QString::number(steps_.size() + 1) + u':' + step); }

    static QString at(QPoint p) { return QString::number(p.x()) + u',' + QString::number(p.y()); }

    // A menu of the program: a shown window narrower than the preferences and the uninstaller.
    std::optional<ShownWindow> menuWindow() const
    {
        for (const ShownWindow& window : shownWindows()) {
            if (window.frame.width() < 380 && window.frame.height() < 900) {
                return window;
            }
        }
        return std::nullopt;
    }

    bool waitForMenu(int timeoutMs = 2000) const
    {
        return waitFor([this] { return menuWindow().has_value(); }, timeoutMs);
    }

    // Closes every window of the program but the launcher with Escape: a menu left open, the
    // uninstaller (never confirmed), the preferences. Whether none is left.
    bool closeOtherWindows()
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::optional<ShownWindow> other = otherWindow();
            if (!other) {
                return true;
            }
            if (attempt >= 2 && other->frame.width() >= 380) {
                // The window did not take the key: a click on its top edge (no button there) gives
                // it the focus first.
                click(other->frame.topLeft() + QPoint(other->frame.width() / 2, 4));
                pause(200);
            }
            key(QStringLiteral("Escape"));
            pause(350);
        }
        return !otherWindow().has_value();
    }

    bool summon()
    {
        key(QStringLiteral("alt+space"));
        return waitFor([this] { return launcherShown(); }, 4000) && (pause(300), true);
    }

    static QPoint anywhere(std::mt19937_64& r)
    {
        return {std::uniform_int_distribution<int>(4, 1915)(r), std::uniform_int_distribution<int>(4, 1075)(r)};
    }
    static QPoint anyCell(std::mt19937_64& r) { return cellCentre(std::uniform_int_distribution<int>(0, 34)(r)); }

    // One random action, drawn from its own generator so that the draws of later actions do not
    // depend on what the program did.
    void act(std::mt19937_64& r)
    {
        std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
        const auto action = static_cast<Action>(pick(r));
        const auto chance = [&r](double p) { return std::bernoulli_distribution(p)(r); };
        const auto between = [&r](int low, int high) { return std::uniform_int_distribution<int>(low, high)(r); };

        if (action == Action::toggle) {
            key(QStringLiteral("alt+space"));
            note(QStringLiteral("toggle"));
            pause(700);
            return;
        }
        if (!launcherShown()) {
            note(summon() ? QStringLiteral("show") : QStringLiteral("show(failed)"));
            return;
        }
        switch (action) {
        case Action::clickCell: {
            const QPoint p = anyCell(r);
            click(p);
            note(QStringLiteral("click(") + at(p) + u')');
            break;
        }
        case Action::clickAnywhere: {
            const QPoint p = anywhere(r);
            click(p);
            note(QStringLiteral("click(") + at(p) + u')');
            break;
        }
        case Action::clickSearchField:
            click(searchFieldCentre);
            note(QStringLiteral("click(search)"));
            break;
        case Action::drag: {
            const QPoint from = anyCell(r);
            const int target = between(0, 3);
            const QPoint to = target == 0   ? anyCell(r)
                              : target == 1 ? anywhere(r)
                              : target == 2 ? QPoint(chance(0.5) ? 6 : 1913, between(200, 900))
                                            : anyCell(r) + QPoint(between(-100, 100), between(-60, 60));
            const int rest = between(150, 1600);
            drag(from, to, rest);
            note(QStringLiteral("drag(") + at(from) + u'>' + at(to) + u'~' + QString::number(rest) + u')');
            break;
        }
        case Action::wheel: {
            const QPoint p = anywhere(r);
            const int button = between(4, 7);
            const int turns = between(1, 6);
            moveTo(p);
            pause(60);
            xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(turns), QStringLiteral("--delay"),
                     QStringLiteral("40"), QString::number(button)});
            note(QStringLiteral("wheel(") + at(p) + u' ' + QString::number(button) + u'x' + QString::number(turns) + u')');
            break;
        }
        case Action::key: {
            const QString k = safeKeys()[between(0, static_cast<int>(safeKeys().size()) - 1)];
            key(k);
            note(k);
            break;
        }
        case Action::typeWord: {
            const QString w = words()[between(0, static_cast<int>(words().size()) - 1)];
            const bool escape = chance(0.3);
            type(w);
            if (escape) {
                pause(300);
                key(QStringLiteral("Escape"));
            }
            note(QStringLiteral("type(") + w + (escape ? QStringLiteral(")+Escape") : QStringLiteral(")")));
            break;
        }
        case Action::barMenu: barMenu(r); break;
        case Action::tileMenu: tileMenu(r); break;
        case Action::backgroundMenu: {
            // A right click on the grid's empty space: its menu offers Quit, so it only opens and
            // closes here.
            const QPoint p(between(200, 1700), between(980, 1040));
            click(p, 3);
            const bool shown = waitForMenu(1500);
            key(QStringLiteral("Escape"));
            note(QStringLiteral("bgmenu(") + at(p) + (shown ? QStringLiteral(")") : QStringLiteral(" none)")));
            break;
        }
        case Action::longPress: {
            const QPoint p = anyCell(r);
            const int hold = between(900, 1800);
            press(p);
            pause(hold);
            release();
            note(QStringLiteral("hold(") + at(p) + u'~' + QString::number(hold) + u')');
            break;
        }
        case Action::preferences: preferences(r); break;
        case Action::toggle: break;
        }
    }

    // The preferences, opened with Ctrl+comma: on the Interface tab, a step of the grid's columns
    // or rows (within 4 to 9), or another sort. The window is closed before the next action.
    void preferences(std::mt19937_64& r)
    {
        // In the window: the up and down arrows of the columns and of the rows, the sort's list.
        static constexpr QPoint columnsDown{277, 214};
        static constexpr QPoint rowsUp{358, 202};
        static constexpr QPoint rowsDown{358, 214};
        static constexpr QPoint sortList{300, 107};
        const int choice = std::uniform_int_distribution<int>(0, 2)(r);
        const bool up = std::bernoulli_distribution(0.5)(r);
        const int downs = std::uniform_int_distribution<int>(1, 3)(r);
        key(QStringLiteral("ctrl+comma"));
        std::optional<ShownWindow> window;
        if (!waitFor([&] { return (window = otherWindow(400)).has_value(); }, 3000)) {
            note(QStringLiteral("prefs(none)"));
            return;
        }
        pause(400);
        click(window->frame.topLeft() + interfaceTab);
        pause(500);
        QString step;
        if (choice < 2) {
            const QString name = choice == 0 ? QStringLiteral("columns") : QStringLiteral("rows");
            const int now = settings().value(name, choice == 0 ? 7 : 5).toInt();
            const bool grow = now <= 4 || (now < 9 && up);
            const QPoint arrow = choice == 0 ? (grow ? columnsUp : columnsDown) : (grow ? rowsUp : rowsDown);
            click(window->frame.topLeft() + arrow);
            step = name + (grow ? u'+' : u'-');
        } else {
            // The list opens on the current sort; one to three rows further, round to the top.
            click(window->frame.topLeft() + sortList);
            pause(400);
            for (int i = 0; i < downs; ++i) {
                key(QStringLiteral("Down"));
                pause(40);
            }
            key(QStringLiteral("Return"));
            step = QStringLiteral("sort+") + QString::number(downs);
        }
        pause(500);
        key(QStringLiteral("Escape"));
        note(QStringLiteral("prefs(") + step + u')');
    }

    // The "…" button's menu: a sort or a browsing style. Its rows that take the keyboard, from
    // the top: Settings, Custom, Name ›, Date Added ›, Recently Opened ›, Paged, Scroll, then
    // the update check, Restart and Quit, which the session never reaches.
    void barMenu(std::mt19937_64& r)
    {
        static const QStringList choices = {QStringLiteral("custom"), QStringLiteral("name"), QStringLiteral("added"),
                                            QStringLiteral("opened"), QStringLiteral("paged"), QStringLiteral("scroll")};
        // A style is chosen twice as often as each sort key: switches of style went wrong before.
        std::discrete_distribution<int> pick({1, 1, 1, 1, 2, 2});
        const int choice = pick(r);
        // A sort key with orders opens its submenu; the second order is one Down further.
        const bool secondOrder = std::bernoulli_distribution(0.5)(r);
        const int row = choice + 2;
        click(barButtonCentre);
        if (!waitForMenu(1500)) {
            // The field held text and that was its clear button; the "…" button shows now.
            pause(300);
            click(barButtonCentre);
            if (!waitForMenu(1500)) {
                note(QStringLiteral("menu(none)"));
                return;
            }
        }
        pause(150);
        for (int i = 0; i < row; ++i) {
            key(QStringLiteral("Down"));
            pause(40);
        }
        key(QStringLiteral("Return"));
        QString step = QStringLiteral("menu(") + choices[choice];
        if (choice >= 1 && choice <= 3) {
            pause(300);
            if (secondOrder) {
                key(QStringLiteral("Down"));
                pause(40);
                step += QStringLiteral(",2nd");
            }
            key(QStringLiteral("Return"));
        }
        note(step + u')');
    }

    // A tile's menu, opened by a right click. An application's rows that take the keyboard:
    // Open, Show in Finder, Add App to Dock, [Move to ›], Hide or Unhide, Get Info, [Rename],
    // Uninstall; a folder's: Open, Rename, Ungroup. The session presses Down once (Open), four
    // times (Hide, or Move to and its first folder), five (Hide, Unhide or Get Info) or, while no
    // application is hidden and so every application has Rename, six (Rename or Get Info): never
    // as far as Uninstall, which comes sixth at the earliest.
    void tileMenu(std::mt19937_64& r)
    {
        const QPoint p = anyCell(r);
        const int downs = std::array{0, 1, 4, 4, 5, 6}[std::uniform_int_distribution<int>(0, 5)(r)];
        const QString name = words()[std::uniform_int_distribution<int>(0, static_cast<int>(words().size()) - 1)(r)];
        const bool mayRename = downs != 6 || hiddenCount() == 0;
        click(p, 3);
        if (!waitForMenu(1500)) {
            note(QStringLiteral("tilemenu(") + at(p) + QStringLiteral(" none)"));
            return;
        }
        pause(150);
        if (downs == 0 || !mayRename) {
            key(QStringLiteral("Escape"));
            note(QStringLiteral("tilemenu(") + at(p) + QStringLiteral(" Escape)"));
            return;
        }
        for (int i = 0; i < downs; ++i) {
            key(QStringLiteral("Down"));
            pause(40);
        }
        key(QStringLiteral("Return"));
        pause(400);
        QString step = QStringLiteral("tilemenu(") + at(p) + u' ' + QString::number(downs) + QStringLiteral("xDown");
        if (menuWindow()) {
            // Move to's submenu: its first folder.
            key(QStringLiteral("Return"));
            step += QStringLiteral(" Return");
        } else if (downs >= 5 && launcherShown()) {
            // Rename (or nothing): a new name, kept.
            type(name);
            key(QStringLiteral("Return"));
            step += QStringLiteral(" rename ") + name;
        }
        note(step + u')');
    }

    quint64 seed_ = ciSeed;
    QStringList steps_;
};

TEST_F(RandomSession, TheProgramOutlivesARandomSessionAndKeepsItsStoreSound)
{
    seed_ = sessionSeed();
    const int seconds = sessionSeconds();
    std::printf("random session: seed %llu, %d s\n", static_cast<unsigned long long>(seed_), seconds);
    std::fflush(stdout);

    ASSERT_TRUE(start()) << report();
    ASSERT_TRUE(waitForGrid()) << report();

    QElapsedTimer elapsed;
    elapsed.start();
    for (quint64 index = 0; elapsed.elapsed() < seconds * 1000LL; ++index) {
        if (otherWindow()) {
            note(closeOtherWindows() ? QStringLiteral("close") : QStringLiteral("close(failed)"));
        }
        std::mt19937_64 r(seed_ * 0x9E3779B97F4A7C15ULL + index);
        act(r);
        pause(std::uniform_int_distribution<int>(150, 500)(r));
        if (!isRunning()) {
            keep(screen(), QStringLiteral("random-session-death"));
            FAIL() << "the program died: " << story() << "\n\nits output:\n" << report();
        }
        if (index % 12 == 11) {
            const QString check = integrity();
            ASSERT_EQ(check, QStringLiteral("ok")) << story();
        }
    }
    closeOtherWindows();
    const QString check = integrity();
    EXPECT_EQ(check, QStringLiteral("ok")) << story();

    // The end: Ctrl+Q at the shown launcher quits. A program that no longer takes keys fails here.
    if (!launcherShown()) {
        note(summon() ? QStringLiteral("show") : QStringLiteral("show(failed)"));
    }
    key(QStringLiteral("ctrl+q"));
    note(QStringLiteral("ctrl+q"));
    if (!waitFor([this] { return !isRunning(); }, 10000)) {
        keep(screen(), QStringLiteral("random-session-deaf"));
        ADD_FAILURE() << "Ctrl+Q at the shown launcher did not quit: " << story() << "\n\nits output:\n" << report();
        terminate(10000);
    }
    ASSERT_FALSE(isRunning());
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit) << story() << "\n\nits output:\n" << report();
    EXPECT_EQ(app_.exitCode(), 0) << story() << "\n\nits output:\n" << report();
    EXPECT_EQ(integrity(), QStringLiteral("ok")) << "after the quit: " << story();
    EXPECT_EQ(arrangementFaults(), "") << "after the quit: " << story();

    // A second start shows the arrangement the first run left.
    const std::string left = arrangement();
    ASSERT_TRUE(start()) << report();
    ASSERT_TRUE(waitForGrid()) << report();
    pause(1000);
    EXPECT_EQ(arrangement(), left) << "after the restart: " << story();
    std::printf("%s\n", story().c_str());
    const std::optional<int> status = terminate(10000);
    EXPECT_EQ(status, 0) << "the second run ended badly after " << story() << "\n\nits output:\n" << report();
    EXPECT_EQ(integrity(), QStringLiteral("ok")) << "after the second run: " << story();
    EXPECT_EQ(arrangementFaults(), "") << "after the second run: " << story();
}
