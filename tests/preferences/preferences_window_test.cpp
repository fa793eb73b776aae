/*
 * Drives PreferencesWindowController with SizedPage pages whose heights the fixture chooses. The
 * tests check that repeated shows reuse one window, and that closing drops the window, the overlay
 * and the built pages. They also check how the window height follows the page: immediately for a
 * page's own change, and animated for a tab switch. The fixture records every
 * setInteractionOverlay argument in overlay and keeps a QPointer to each page pageFactory builds.
 * Those pointers go null once the pages are deleted. settle and deleteLaterNow let queued layout
 * callbacks, running resizes and deferred deletes finish before the checks.
 */
#include "app/NotificationChannel.h"
#include "preferences/PreferencesViewController.h"
#include "preferences/PreferencesWindowController.h"
#include "preferences/SettingsRows.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// A page whose height the test sets.
class SizedPage : public QWidget {
public:
    // sizeHint reports width 400 and the chosen height. setHeight calls updateGeometry so the
    // layout, and through it the window fitting, learns of the new height.
    explicit SizedPage(int height) : height_(height) {}
    QSize sizeHint() const override { return {400, height_}; }
    void setHeight(int height)
    {
        height_ = height;
        updateGeometry();
    }

private:
    int height_;
};

// Runs pending deferred deletes now. CloseDropsTheOverlay only sees the pages' QPointers turn null
// after this call.
void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct PreferencesWindowFixture : ::testing::Test {
    PreferencesWindowFixture()
    {
        controller.setInteractionOverlay = [this](bool raised) { overlay.push_back(raised); };
        // Pages are built per tab index from heights, for example General at 300 and Advanced at
        // 400. Each page's QPointer in pages turns null when the page is deleted.
        controller.pageFactory = [this](int index) {
            auto* page = new SizedPage(heights[index]);
            page->setObjectName(QStringLiteral("page%1").arg(index));
            pages[index] = page;
            return page;
        };
    }
    ~PreferencesWindowFixture() override
    {
        controller.close();
        deleteLaterNow();
    }

    PreferencesViewController& content() { return *controller.viewController(); }
    // Runs the layout callbacks and any running resize to its end.
    void settle()
    {
        // drainMainQueue runs the queued layout callbacks. advance(0.5) moves test time past the
        // end of a tab-switch resize, which ATabClickAnimates sees finish within 0.27 s.
        test::drainMainQueue();
        test::advance(0.5);
    }

    PreferencesWindowController controller;
    std::vector<bool> overlay;
    // One entry per tab, indices 0 to 4.
    int heights[5] = {300, 200, 250, 400, 350};
    QPointer<SizedPage> pages[5];
};

} // namespace

TEST_F(PreferencesWindowFixture, TwoShowsMakeOneWindowAndRaiseTheOverlayEachTime)
{
    controller.show();
    StandardWindow* first = controller.window();
    ASSERT_NE(first, nullptr);
    controller.show();
    EXPECT_EQ(controller.window(), first);
    // The second show reuses the window yet still raises the overlay, so true is recorded twice.
    EXPECT_EQ(overlay, (std::vector<bool>{true, true}));
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(first->width(), 400);
    // The first appearance fits the General page at once.
    EXPECT_EQ(first->height(), 300 + 58);
    EXPECT_EQ(content().builtPages(), QList<int>{0});
}

TEST_F(PreferencesWindowFixture, CloseDropsTheOverlayAndThePagesAndReopeningStartsOnGeneral)
{
    controller.show();
    content().selectTab(3);
    settle();
    ASSERT_TRUE(pages[3]);
    EXPECT_EQ(content().builtPages(), (QList<int>{0, 3}));

    controller.close();
    // Closing lowers the overlay exactly once, after the single raise.
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_FALSE(controller.isVisible());
    deleteLaterNow();
    EXPECT_FALSE(pages[0]);
    EXPECT_FALSE(pages[3]);

    controller.show();
    // Reopening resets the selection to General and rebuilds only its page, sized again to 300 +
    // 58.
    EXPECT_EQ(content().selectedTabIndex(), 0);
    EXPECT_EQ(content().builtPages(), QList<int>{0});
    EXPECT_EQ(controller.window()->height(), 300 + 58);
}

// Taskbars and window switchers list the window by its title: never empty, the selected tab's.
TEST_F(PreferencesWindowFixture, TheWindowIsTitledAfterTheSelectedTab)
{
    controller.show();
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("General"));
    const QStringList titles{"General", "Interface", "Apps", "Advanced", "About"};
    for (int index : {3, 1, 4, 2, 0}) {
        content().selectTab(index);
        EXPECT_EQ(controller.window()->windowTitle(), titles[index]);
    }
    // The window ends on About before closing, so seeing "General" after reopening shows the title
    // follows the reset selection rather than persisting.
    content().selectTab(4);
    controller.close();
    deleteLaterNow();
    controller.show();
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("General")) << "reopened on General";
}

TEST_F(PreferencesWindowFixture, EscapeClosesUnlessASheetIsOpen)
{
    controller.show();
    StandardWindow* window = controller.window();
    auto* sheet = new QDialog(window);
    // While a sheet is attached, Escape neither closes the window nor touches the overlay. Once
    // the sheet is rejected, the same key closes the window and lowers the overlay.
    window->attachSheet(sheet);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(overlay, std::vector<bool>{true});

    sheet->reject();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
}

TEST_F(PreferencesWindowFixture, ThePageHeightIsFollowedAtOnceKeepingTheTopEdge)
{
    controller.show();
    StandardWindow* window = controller.window();
    const int top = window->y();
    struct Case {
        const char* name;
        int pageHeight;
        int windowHeight;
    };
    // The window is always 58 taller than the page, as on first show (300 → 358). Its y stays at
    // top, so the bottom edge moves. No case sets isAdjustingWindowHeight.
    const Case cases[] = {
        {"no change", 300, 358},
        {"grow", 420, 478},
        {"shrink", 180, 238},
    };
    for (const Case& c : cases) {
        pages[0]->setHeight(c.pageHeight);
        test::drainMainQueue();
        EXPECT_EQ(window->height(), c.windowHeight) << c.name;
        EXPECT_EQ(window->y(), top) << c.name;
        EXPECT_EQ(content().lastMeasuredContentHeight(), std::optional<double>(c.pageHeight)) << c.name;
        EXPECT_FALSE(content().isAdjustingWindowHeight()) << c.name;
    }
}

TEST_F(PreferencesWindowFixture, ATabClickAnimatesAndDropsRequestsWhileItRuns)
{
    controller.show();
    StandardWindow* window = controller.window();
    // Switching from General (358) to Advanced (400 + 58 = 458) animates. After 0.12 s the height
    // lies strictly between the two.
    content().selectTab(3);
    ASSERT_TRUE(content().isAdjustingWindowHeight());
    EXPECT_EQ(window->height(), 358);
    test::advance(0.12);
    EXPECT_GT(window->height(), 358);
    EXPECT_LT(window->height(), 458);

    // A layout pass during the animation starts no second resize: the animation runs on to its
    // target.
    pages[3]->setHeight(100);
    test::drainMainQueue();
    // The page shrinks to 100 and a fit is requested directly mid-animation. The animation still
    // runs, and at 0.22 s the window is above 400, so it is still heading for 458 rather than 158.
    content().fitWindowHeight(3, false, 100);
    EXPECT_TRUE(content().isAdjustingWindowHeight());
    test::advance(0.1);
    EXPECT_GT(window->height(), 400);
    // Once it ends, the page's height is looked at again and applied at once.
    test::advance(0.05);
    // By 0.27 s the animation has ended, and the queued re-measure applies 100 + 58 = 158 without
    // animating.
    test::drainMainQueue();
    EXPECT_FALSE(content().isAdjustingWindowHeight());
    EXPECT_EQ(window->height(), 158);

    // Afterwards the page's own change applies at once.
    pages[3]->setHeight(120);
    test::drainMainQueue();
    // 120 + 58, applied without waiting on test time.
    EXPECT_EQ(window->height(), 178);
}

TEST_F(PreferencesWindowFixture, AFormPageGrowsTheWindowWhenARowAppears)
{
    QPointer<QWidget> hidden;
    // The page is a CustomForm with a second row hidden. That row's subtitle wraps, so its height
    // depends on the window width.
    controller.pageFactory = [&hidden](int) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* form = new CustomForm(page);
        SettingsSection* section = form->addSection(QStringLiteral("Section"));
        section->addRow(new SettingsRow(QStringLiteral("Shown"), new QPushButton(QStringLiteral("A"))));
        auto* row = new SettingsRow(QStringLiteral("Later"), QStringLiteral("A long subtitle that wraps onto more than one line in a window this narrow."),
                                    new QPushButton(QStringLiteral("B")));
        section->addRow(row);
        row->hide();
        hidden = row;
        layout->addWidget(form);
        return page;
    };
    controller.show();
    test::drainMainQueue();
    StandardWindow* window = controller.window();
    const int before = window->height();
    ASSERT_TRUE(hidden);
    hidden->show();
    test::drainMainQueue();
    // Showing the row grows the window by more than 30 pixels. The new height matches the page's
    // heightForWidth at the 400-pixel width plus 58, so wrapped text is measured at the window's
    // width.
    EXPECT_GT(window->height(), before + 30);
    QWidget* page = content().page(0);
    EXPECT_EQ(window->height(), page->heightForWidth(400) + 58);
}

TEST_F(PreferencesWindowFixture, PagesAreBuiltOnlyForValidTabsAndOnce)
{
    controller.show();
    // -1 and 5 fall outside tabs 0 to 4 and build nothing. Tab 0 is already built and is not built
    // again.
    content().showTab(-1);
    content().showTab(5);
    content().showTab(0);
    EXPECT_EQ(content().builtPages(), QList<int>{0});
    // A page measuring nothing leaves the window alone.
    const int height = controller.window()->height();
    // Tab 2 has no built page at this point.
    content().fitWindowHeight(2, false);
    EXPECT_EQ(controller.window()->height(), height);
}

TEST_F(PreferencesWindowFixture, BecomingKeyPostsRefreshEachTime)
{
    int posts = 0;
    QObject context;
    NotificationChannel::center().addObserver(NotificationChannel::refreshPreferencesData, &context,
                                              [&posts](const platform::Notification&) { ++posts; });
    controller.show();
    test::drainMainQueue();
    // The baseline is taken after show's own posts have drained, so only the two explicit calls
    // are counted.
    const int before = posts;
    controller.windowDidBecomeKey();
    controller.windowDidBecomeKey();
    EXPECT_EQ(posts - before, 2);
}

TEST(PreferencesTabs, EveryIndexOutsideOneToFourIsTheGeneralPage)
{
    const std::pair<int, const char*> cases[] = {{-1, "GeneralTabView"}, {0, "GeneralTabView"},
                                                 {1, "InterfaceTabView"}, {2, "AppsTabView"},
                                                 {3, "AdvancedTabView"}, {4, "AboutTabView"},
                                                 {9, "GeneralTabView"}};
    for (const auto& [index, name] : cases) {
        // makeTabController builds real pages outside any window, and each page's objectName
        // identifies which one was built. -1 and 9 both yield General.
        std::unique_ptr<QWidget> page(PreferencesViewController::makeTabController(index));
        EXPECT_EQ(page->objectName(), QString::fromLatin1(name)) << index;
    }
}
