// The browsing style switched from the search bar's "…" menu, both ways and back again, and then
// what a user does next: a search, a result opened with Return, a hide with text in the field, an
// application hidden from its tile menu and another search. A switch once left the sheet's cells
// listed while the pages pooled and deleted them, and the next search or hide ended the program.
#include "journeys/JourneyFixture.h"

#include "app/SettingsEnums.h"

using namespace ambrix::test::journeys;

namespace {

class StyleSwitchJourney : public Journey {
protected:
    // Chooses a browsing style in the "…" menu: Settings, the four sort keys, then Paged, Scroll
    // (the headings and separators take no selection).
    void chooseStyle(BrowsingStyleType style)
    {
        click(barButtonCentre);
        ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); }, 3000)) << "the \"…\" menu did not open";
        pause(300);
        const int downs = style == BrowsingStyleType::paged ? 6 : 7;
        for (int i = 0; i < downs; ++i) {
            key(QStringLiteral("Down"));
            pause(60);
        }
        key(QStringLiteral("Return"));
        const int raw = static_cast<int>(style);
        ASSERT_TRUE(waitFor([&] { return settings().value(QStringLiteral("ViewMode")).toInt() == raw; }, 3000))
            << "the style was not chosen: " << settings().value(QStringLiteral("ViewMode")).toString().toStdString();
        pause(800);
        ASSERT_TRUE(isRunning()) << log().toStdString();
    }

    // Brings the launcher back with the global shortcut.
    bool summon()
    {
        key(QStringLiteral("alt+space"));
        return waitFor([this] { return launcherShown(); }, 5000) && (pause(800), true);
    }

    // Makes the application `name` leave a mark in the home folder when it is opened.
    QString markWhenOpened(const QString& name)
    {
        const QString executable = home_ + QStringLiteral("/Applications/") + name + QStringLiteral(".app/Contents/MacOS/") + name;
        const QString mark = home_ + QStringLiteral("/opened-") + QString(name).remove(u' ');
        writeFile(executable, "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n");
        return mark;
    }
};

TEST_F(StyleSwitchJourney, AfterSwitchingBothWaysSearchOpenHideAndSearchAgainKeepTheProgramAlive)
{
    const QString mark = markWhenOpened(QStringLiteral("Fjord Music"));
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();

    chooseStyle(BrowsingStyleType::scroll);
    keep(screen(), QStringLiteral("journey-style-scroll"));
    chooseStyle(BrowsingStyleType::paged);
    chooseStyle(BrowsingStyleType::scroll);
    chooseStyle(BrowsingStyleType::paged);
    ASSERT_GT(shareUnlikeBackground(screen(), cellRect(1)), 0.2) << "the pages show no tiles after the switches";
    keep(screen(), QStringLiteral("journey-style-paged-again"));

    // A search, then a hide with its text still in the field: a click on empty space.
    type(QStringLiteral("b"));
    pause(600);
    click({960, 1000});
    ASSERT_TRUE(waitFor([this] { return !launcherShown(); }, 5000)) << "a click on empty space did not hide";
    pause(800);
    ASSERT_TRUE(isRunning()) << "a hide with text in the field ended the program:\n" << log().toStdString();

    // A search whose result is opened with Return.
    ASSERT_TRUE(summon()) << "the shortcut did not bring the launcher back:\n" << log().toStdString();
    type(QStringLiteral("fjo"));
    pause(600);
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return QFile::exists(mark); }, 5000)) << "Return did not open the result";
    ASSERT_TRUE(waitFor([this] { return !launcherShown(); }, 5000));
    pause(500);
    ASSERT_TRUE(isRunning()) << "opening a result ended the program:\n" << log().toStdString();

    // An application hidden from its tile menu ("Open", the file manager, the Dock, "Hide"), then
    // a search.
    ASSERT_TRUE(summon()) << log().toStdString();
    click(cellCentre(2), 3);
    ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); }, 3000)) << "no tile menu";
    for (int i = 0; i < 4; ++i) {
        key(QStringLiteral("Down"));
        pause(60);
    }
    key(QStringLiteral("Return"));
    const auto hidden = [](const StoredApp& app) { return app.hidden; };
    EXPECT_TRUE(waitFor([&] { return namesOf(storedApps(), hidden) == QStringList{appNames()[2]}; }));
    pause(800);
    type(QStringLiteral("a"));
    pause(1500);
    ASSERT_TRUE(isRunning()) << "a search after a hide ended the program:\n" << log().toStdString();
    keep(screen(), QStringLiteral("journey-style-search-after-hide"));
    key(QStringLiteral("Escape"));
    pause(500);
    ASSERT_TRUE(isRunning()) << log().toStdString();
}

} // namespace
