// Journeys through the real program, each a path a person takes through the launcher (see
// JourneyFixture.h for how the program is started, driven and read back).
#include "journeys/JourneyFixture.h"

using namespace ambrix::test::journeys;

// A click into the search field keeps the launcher and takes the typing; the clear button empties
// the field and the "…" button in its place opens the bar's menu. In paged mode the pages once
// lay above the bar, and every click on it hid the launcher.
TEST_F(Journey, TheSearchBarTakesItsClicksAndTheTyping)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    ASSERT_GT(shareUnlikeBackground(screen(), cellRect(1)), 0.2) << "the second cell shows its icon";

    click(searchFieldCentre);
    pause(700);
    ASSERT_TRUE(launcherShown()) << "a click into the search field hid the launcher";
    type(QStringLiteral("amber"));
    EXPECT_TRUE(waitFor([] { return shareUnlikeBackground(screen(), cellRect(1)) < 0.02; })) << "no search";
    pause(300);
    const QImage found = screen();
    keep(found, QStringLiteral("journey-search-typed"));
    // One result: the first cell keeps an icon, the second is empty now.
    EXPECT_GT(shareUnlikeBackground(found, cellRect(0)), 0.2);
    EXPECT_LT(shareUnlikeBackground(found, cellRect(1)), 0.02);

    // The clear button, where the "…" button shows while the field is empty.
    click(barButtonCentre);
    EXPECT_TRUE(waitFor([] { return shareUnlikeBackground(screen(), cellRect(1)) > 0.2; }))
        << "the search was not cleared";
    ASSERT_TRUE(launcherShown()) << "a click on the clear button hid the launcher";
    pause(500);

    click(barButtonCentre);
    EXPECT_TRUE(waitFor([this] { return otherWindow().has_value(); }, 3000)) << "the \"…\" menu did not open";
    keep(screen(), QStringLiteral("journey-search-menu"));
    EXPECT_TRUE(launcherShown());
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([this] { return !otherWindow().has_value(); }, 3000));
    EXPECT_TRUE(isRunning()) << log().toStdString();
}

// A folder made by resting one tile on another, opened, reordered inside and a tile carried out
// of it: each step is what the store holds afterwards. A drag inside an opened folder once
// crashed the program.
TEST_F(Journey, AFolderIsMadeReorderedAndATileCarriedOut)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    const QStringList names = appNames();

    // Amber Notes rests on Birch Mail's icon, then drops: a folder of the two, in the first cell.
    drag(cellCentre(0), cellCentre(1), 1200);
    const auto folderOf = [](const StoredApp& app) { return app.inFolder; };
    ASSERT_TRUE(waitFor([&] { return namesOf(storedApps(), folderOf).size() == 2; }))
        << "no folder was stored:\n" << log().toStdString();
    EXPECT_EQ(namesOf(storedApps(), folderOf), (QStringList{names[1], names[0]}));
    pause(800);

    // Opened by a click; inside, the first tile carried past the second swaps them.
    click(cellCentre(0));
    pause(1200);
    keep(screen(), QStringLiteral("journey-folder-opened"));
    drag(folderCellCentre(0), folderCellCentre(1) + QPoint(90, 0), 900);
    ASSERT_TRUE(isRunning()) << "a drag inside the folder ended the program:\n" << log().toStdString();
    EXPECT_TRUE(waitFor([&] { return namesOf(storedApps(), folderOf) == QStringList{names[0], names[1]}; }))
        << namesOf(storedApps(), folderOf).join(u',').toStdString();
    pause(800);

    // A tile carried above the panel leaves the folder, which closes behind it; dropped on empty
    // space, it stays a cell of its own at the end of the page.
    press(folderCellCentre(0));
    carry(folderCellCentre(0), {960, 60}, 900);
    ASSERT_TRUE(isRunning()) << "carrying a tile out of the folder ended the program:\n" << log().toStdString();
    carry({960, 60}, {960, 760}, 900);
    release();
    EXPECT_TRUE(waitFor([&] { return namesOf(storedApps(), folderOf) == QStringList{names[1]}; }))
        << namesOf(storedApps(), folderOf).join(u',').toStdString();
    const QList<StoredApp> stored = storedApps();
    EXPECT_EQ(namesOf(stored, [](const StoredApp& app) { return !app.inFolder; }).size(), names.size() - 1);
    keep(screen(), QStringLiteral("journey-folder-carried-out"));
    EXPECT_TRUE(isRunning()) << log().toStdString();
}

// The tile's menu, opened by a right click, hides its application: stored as hidden, and the
// grid closes the gap.
TEST_F(Journey, ARightClickedTileIsHidden)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    const QString third = appNames()[2];

    click(cellCentre(2), 3);
    ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); }, 3000)) << "no menu";
    keep(screen(), QStringLiteral("journey-hide-menu"));
    // "Open", "Show in Finder", "Add App to Dock", then "Hide".
    for (int i = 0; i < 4; ++i) {
        key(QStringLiteral("Down"));
        pause(60);
    }
    key(QStringLiteral("Return"));
    const auto hidden = [](const StoredApp& app) { return app.hidden; };
    EXPECT_TRUE(waitFor([&] { return namesOf(storedApps(), hidden) == QStringList{third}; }))
        << namesOf(storedApps(), hidden).join(u',').toStdString();
    pause(1000);
    keep(screen(), QStringLiteral("journey-hide-done"));
    EXPECT_TRUE(launcherShown());
}

// Ctrl+comma opens the preferences over the launcher; a step up of the columns is stored in the
// settings file and the grid lays out eight columns.
TEST_F(Journey, ThePreferencesChangeTheColumns)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    moveTo({960, 1060});
    key(QStringLiteral("ctrl+comma"));
    std::optional<ShownWindow> preferences;
    ASSERT_TRUE(waitFor([&] { return (preferences = otherWindow(400)).has_value(); }, 4000))
        << "Ctrl+comma opened no preferences";
    pause(600);
    click(preferences->frame.topLeft() + interfaceTab);
    pause(800);
    click(preferences->frame.topLeft() + columnsUp);
    EXPECT_TRUE(waitFor([this] { return settings().value(QStringLiteral("columns")).toInt() == 8; }))
        << "columns stored: " << settings().value(QStringLiteral("columns")).toString().toStdString();
    keep(screen(), QStringLiteral("journey-preferences-columns"));
}

// A quit while the first-run guide shows (here SIGTERM, as at a logout) quits at once and writes
// none of the guide's choices: the guide shows again at the next start, and the login item the
// user had stays.
TEST_F(Journey, AQuitWhileTheGuideShowsQuitsAndWritesNothing)
{
    writeSettings(true);
    const QString loginItem = configHome_ + QStringLiteral("/autostart/app.veltrano.Ambrix.desktop");
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Ambrix\nExec=/opt/ambrix/Ambrix\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(loginItem).absolutePath()));
    ASSERT_TRUE(writeFile(loginItem, entry));

    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); })) << "no guide";
    pause(800);
    EXPECT_FALSE(launcherShown());
    keep(screen(), QStringLiteral("journey-guide"));

    EXPECT_EQ(terminate(), 0) << "the program did not quit:\n" << log().toStdString();
    EXPECT_TRUE(settings().value(QStringLiteral("IsFirstLaunch")).toBool());
    EXPECT_EQ(readFile(loginItem), entry);
}
