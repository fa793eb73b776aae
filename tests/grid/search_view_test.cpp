// The search bar: debounced queries on the manual clock, clearing that drops a pending report,
// the buttons and the update dot, focus on a click, its layout, and pictures of it.
#include "app/ImageView.h"
#include "controls/GlassEffectView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadSearchView.h"

#include "support/LauncherTestSupport.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace ambrix;
using ambrix::test::advance;

namespace {

struct Report {
    QString query;
    QString previous;
    bool operator==(const Report&) const = default;
};

void PrintTo(const Report& report, std::ostream* out)
{
    *out << "(\"" << report.query.toStdString() << "\", \"" << report.previous.toStdString() << "\")";
}

class SearchViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        advance(10.0);
        window = std::make_unique<test::BlurredBackdrop>();
        window->resize(300, 80);
        bar = new LaunchpadSearchView(window.get());
        bar->setGeometry(30, 20, 240, 40);
        bar->onDebouncedQueryChanged = [this](const QString& query, const QString& previous) {
            reports.push_back({query, previous});
        };
        bar->onQueryTyped = [this](const QString& text) { typed.append(text); };
        ASSERT_TRUE(test::showActive(*window));
        ASSERT_TRUE(bar->inputField()->becomeFirstResponder());
    }
    void TearDown() override
    {
        window.reset();
        advance(10.0);
    }

    void key(int key) { QTest::keyClick(bar->inputField(), Qt::Key(key)); }
    void type(const QString& text) { QTest::keyClicks(bar->inputField(), text); }
    // Types a word and lets its report through.
    void search(const QString& text)
    {
        type(text);
        advance(LaunchpadSearchView::debounceInterval);
    }

    std::unique_ptr<test::BlurredBackdrop> window;
    LaunchpadSearchView* bar = nullptr;
    std::vector<Report> reports;
    QStringList typed;
};

} // namespace

TEST_F(SearchViewTest, ABurstOfKeystrokesGivesOneReportAfterTheQuiet)
{
    key(Qt::Key_M);
    advance(0.1);
    key(Qt::Key_A);
    advance(0.1);
    key(Qt::Key_P);
    advance(0.199);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(bar->hasPendingQuery());
    // Each edit is told at once, so that the report's results can be made ready meanwhile.
    EXPECT_EQ(typed, (QStringList{QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("map")}));
    advance(0.002);
    EXPECT_EQ(reports, (std::vector<Report>{{QStringLiteral("map"), QString()}}));
    EXPECT_EQ(bar->lastQuery(), QStringLiteral("map"));
    EXPECT_FALSE(bar->hasPendingQuery());
    advance(1.0);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SearchViewTest, DeletingAWordReportsTheEmptyQueryWithTheWordAsPrevious)
{
    search(QStringLiteral("mail"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(bar->settingsButton()->isHidden());
    EXPECT_FALSE(bar->clearButton()->isHidden());

    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Backspace);
        advance(0.05);
    }
    EXPECT_TRUE(bar->settingsButton()->isHidden());
    key(Qt::Key_Backspace);
    EXPECT_FALSE(bar->settingsButton()->isHidden()) << "the settings button is back with the edit, before the report";
    EXPECT_TRUE(bar->clearButton()->isHidden());
    EXPECT_EQ(reports.size(), 1u);
    advance(0.2);
    EXPECT_EQ(reports.back(), (Report{QString(), QStringLiteral("mail")}));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(SearchViewTest, ClearingReportsAtOnceAndDropsThePendingReport)
{
    EXPECT_FALSE(bar->clearSearch()) << "nothing to clear";
    EXPECT_TRUE(reports.empty());

    search(QStringLiteral("pho"));
    type(QStringLiteral("to"));
    ASSERT_TRUE(bar->hasPendingQuery());
    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_EQ(bar->inputField()->text(), QString());
    EXPECT_EQ(reports, (std::vector<Report>{{QStringLiteral("pho"), QString()}, {QString(), QStringLiteral("pho")}}));
    EXPECT_EQ(bar->lastQuery(), QString());
    EXPECT_TRUE(bar->clearButton()->isHidden());
    EXPECT_FALSE(bar->settingsButton()->isHidden());
    EXPECT_TRUE(bar->inputField()->hasFocus()) << "the clear button leaves the caret in the field";

    // The report of "photo" was due 0.2 s after the last keystroke; it never comes, not even
    // from the same turn of the main queue.
    advance(1.0);
    EXPECT_EQ(reports.size(), 2u);

    // The view controller clearing on hide while a report is waiting.
    type(QStringLiteral("x"));
    advance(0.19);
    EXPECT_TRUE(bar->clearSearch());
    advance(0.02);
    EXPECT_EQ(reports.back(), (Report{QString(), QString()}));
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(SearchViewTest, TypeToSearchHandsAKeyToTheField)
{
    // The grid has the focus; a letter typed there starts a search.
    window->setFocus();
    ASSERT_FALSE(bar->inputField()->hasFocus());
    ASSERT_TRUE(bar->inputField()->becomeFirstResponder());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    EXPECT_TRUE(bar->inputField()->interpretKeyEvent(&letter));
    EXPECT_EQ(bar->inputField()->text(), QStringLiteral("n"));
    advance(0.2);
    EXPECT_EQ(reports, (std::vector<Report>{{QStringLiteral("n"), QString()}}));
    // A key the field has no use for is not taken, and does not travel back to the grid.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(bar->inputField()->interpretKeyEvent(&down));
}

TEST_F(SearchViewTest, AReportForABarThatWentAwayIsDropped)
{
    type(QStringLiteral("ter"));
    window.reset();
    advance(1.0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SearchViewTest, UpdateDotShowsOnlyWithoutText)
{
    EXPECT_TRUE(bar->updateBadge()->isHidden());
    bar->setUpdateBadgeVisible(true);
    EXPECT_TRUE(bar->updateBadge()->isHidden()) << "the dot waits for the grid to update the buttons";
    bar->updateButtonsVisibility();
    EXPECT_FALSE(bar->updateBadge()->isHidden());

    type(QStringLiteral("a"));
    EXPECT_TRUE(bar->updateBadge()->isHidden());
    bar->updateButtonsVisibility();
    EXPECT_TRUE(bar->updateBadge()->isHidden()) << "no dot while there is text";
    bar->clearSearch();
    EXPECT_FALSE(bar->updateBadge()->isHidden());

    bar->setUpdateBadgeVisible(false);
    bar->updateButtonsVisibility();
    EXPECT_TRUE(bar->updateBadge()->isHidden());
}

TEST_F(SearchViewTest, SettingsButtonAndClicksOnThePill)
{
    QAbstractButton* clicked = nullptr;
    QTest::mouseClick(bar->settingsButton(), Qt::LeftButton); // no callback: nothing happens
    bar->onSettingsButtonClicked = [&](QAbstractButton* button) { clicked = button; };
    QTest::mouseClick(bar->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(clicked, bar->settingsButton());

    // A click on the glass outside the field puts the caret into the field.
    bar->inputField()->clearFocus();
    bar->setFocus();
    ASSERT_FALSE(bar->inputField()->hasFocus());
    QTest::mouseClick(bar->searchIcon(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(bar->inputField()->hasFocus());
}

TEST_F(SearchViewTest, LaysOutThePartsOfThePill)
{
    const SearchViewLayout layout = SearchViewLayout::forBounds(QSizeF(240, 40));
    EXPECT_EQ(layout.searchIconFrame, QRectF(12, 8, 24, 24));
    EXPECT_EQ(layout.inputFieldFrame, QRectF(41, 4, 160, 24));
    EXPECT_EQ(layout.clearButtonFrame, layout.settingsButtonFrame);
    EXPECT_EQ(layout.updateBadgeFrame, QRectF(222, 22, 8, 8));

    // On screen (top-left coordinates): the field sits 4 points above the bar's lower edge, the
    // dot at the settings button's top right corner.
    const QWidget* content = bar->contentView();
    EXPECT_EQ(bar->glassView()->geometry(), QRect(0, 0, 240, 40));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 240, 40));
    EXPECT_EQ(bar->inputField()->geometry(), QRect(41, 12, 160, 24));
    EXPECT_EQ(bar->settingsButton()->geometry(), QRect(206, 8, 24, 24));
    EXPECT_EQ(bar->updateBadge()->geometry(), QRect(222, 10, 8, 8));
    EXPECT_EQ(bar->inputField()->placeholderText(), QStringLiteral("Search Applications"));
}

TEST_F(SearchViewTest, GrabsTheBar)
{
    window->resize(300, 188);
    auto* withText = new LaunchpadSearchView(window.get());
    withText->setGeometry(30, 74, 240, 40);
    auto* withDot = new LaunchpadSearchView(window.get());
    withDot->setGeometry(30, 128, 240, 40);
    withText->show();
    withDot->show();
    withText->inputField()->setStringValue(QStringLiteral("Calc"));
    withText->updateButtonsVisibility();
    withDot->setUpdateBadgeVisible(true);
    withDot->updateButtonsVisibility();
    bar->inputField()->clearFocus();
    window->setFocus();

    const QImage picture = test::grabAt2x(*window, QStringLiteral("search_view"));
    const QPoint dot = withDot->geometry().topLeft() + withDot->updateBadge()->geometry().center();
    EXPECT_EQ(QColor(picture.pixel(dot * 2 + QPoint(1, 1))).rgb(), QColor(0xFF, 0x4F, 0x45).rgb());
}
