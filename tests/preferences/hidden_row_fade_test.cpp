/*
 * Tests that unhiding an app from the Apps tab's hidden list fades its row out before the
 * operations fake is told to unhide it. The fixture builds an AppsTabView over the preference and
 * operations fakes with one default system directory, shows it, and starts each check from an
 * empty operations log. Tests fill ops.hidden before calling open, then drive time with
 * test::advance and run queued work with test::drainMainQueue. The tests cover one fade, two
 * overlapping fades, and a view destroyed mid-fade.
 */
#include "OperationsFakes.h"
#include "PreferencesFakes.h"

#include "platform/anim/TimingFunction.h"
#include "preferences/AppsTabView.h"
#include "preferences/SettingsRows.h"

#include <QToolButton>

#include <gtest/gtest.h>

using namespace ambrix;
using test::hiddenApp;
using Log = std::vector<std::string>;

namespace {

// Animations end on the first frame at or after their end.
constexpr double oneFrame = 1.0 / 60.0;

struct HiddenRowFadeTest : ::testing::Test {
    // Builds and shows the view over the fakes. The log is cleared last, so calls made while the
    // view fills itself on opening never appear in the expected logs.
    void open()
    {
        ops.directories = {AppDirectory::makeDefault(AppDirectoryPath::system(QStringLiteral("/Applications")))};
        view = std::make_unique<AppsTabView>(fakes.services, ops.ops);
        view->resize(400, 540);
        view->show();
        ops.window = view.get();
        ops.log.clear();
    }
    // Finds the row whose appId property matches and returns its unhide button, or nullptr when no
    // row has that id. A row that is still fading is still found.
    QToolButton* unhideButton(const QString& id) const
    {
        for (QWidget* row : view->hiddenList()->findChildren<QWidget*>(QStringLiteral("HiddenAppRow"))) {
            if (row->property("appId").toString() == id) {
                return row->findChild<QToolButton*>(QStringLiteral("UnhideButton"));
            }
        }
        return nullptr;
    }
    // Counts every HiddenAppRow child, fading rows included, so the count drops only once a fade
    // has finished.
    int rowCount() const { return int(view->hiddenList()->findChildren<QWidget*>(QStringLiteral("HiddenAppRow")).size()); }

    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    std::unique_ptr<AppsTabView> view;
};

} // namespace

TEST_F(HiddenRowFadeTest, TheRowFadesOutEaseOutThenTheStoreIsTold)
{
    ops.hidden = {hiddenApp(QStringLiteral("a1"), QStringLiteral("Calculator")),
                  hiddenApp(QStringLiteral("a2"), QStringLiteral("Chess"))};
    open();
    ASSERT_EQ(view->hiddenSection()->header(), QStringLiteral("Hidden Apps (2)"));
    // Clicking starts the fade rather than removing the row.
    unhideButton(QStringLiteral("a1"))->click();
    // The count drops at once; the row stays, fading, and its button no longer answers.
    EXPECT_EQ(view->hiddenSection()->header(), QStringLiteral("Hidden Apps (1)"));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_FALSE(unhideButton(QStringLiteral("a1"))->isEnabled());

    // Trace: at half the duration the opacity must be 1 minus the ease-out value at 0.5, so the
    // row goes from 1 to 0 along an ease-out curve.
    const double d = AppsTabView::unhideFadeDuration;
    test::advance(d / 2);
    const std::optional<double> mid = view->fadingRowOpacity(QStringLiteral("a1"));
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(*mid, 1.0 - platform::TimingFunction::easeOut().value(0.5), 1e-3);
    // Nothing reaches the store while the row is still visible.
    EXPECT_TRUE(ops.log.empty());

    // The queue is drained before the log is read, so work posted when the fade ended has run.
    test::advance(d / 2 + oneFrame);
    test::drainMainQueue();
    EXPECT_EQ(ops.log, Log{"unhide a1"});
    EXPECT_FALSE(view->fadingRowOpacity(QStringLiteral("a1")).has_value());
    EXPECT_EQ(rowCount(), 1);
    // The row left behind keeps a working unhide button.
    EXPECT_NE(unhideButton(QStringLiteral("a2")), nullptr);
}

// The second row starts fading 0.1 s after the first. At that moment no hidden rows remain, so the
// header loses its count entirely. When the first fade ends, only a1 is unhidden and no
// empty-state placeholder appears while a2 is still fading. 0.1 s later a2 ends and the
// NoHiddenApps placeholder appears.
TEST_F(HiddenRowFadeTest, TwoRowsFadeTogetherAndTheEmptyStateComesAfterTheLast)
{
    ops.hidden = {hiddenApp(QStringLiteral("a1"), QStringLiteral("Calculator")),
                  hiddenApp(QStringLiteral("a2"), QStringLiteral("Chess"))};
    open();
    unhideButton(QStringLiteral("a1"))->click();
    test::advance(0.1);
    unhideButton(QStringLiteral("a2"))->click();
    EXPECT_EQ(view->hiddenSection()->header(), QStringLiteral("Hidden Apps"));
    test::advance(AppsTabView::unhideFadeDuration - 0.1 + oneFrame);
    test::drainMainQueue();
    EXPECT_EQ(ops.log, Log{"unhide a1"});
    EXPECT_EQ(view->hiddenList()->findChild<QWidget*>(QStringLiteral("NoHiddenApps")), nullptr);
    test::advance(0.1);
    test::drainMainQueue();
    EXPECT_EQ(ops.log, (Log{"unhide a1", "unhide a2"}));
    EXPECT_NE(view->hiddenList()->findChild<QWidget*>(QStringLiteral("NoHiddenApps")), nullptr);
}

// The view is destroyed 0.1 s into the fade. The log must still hold exactly one unhide call, not
// zero and not two.
TEST_F(HiddenRowFadeTest, APageClosedMidFadeStillUnhidesOnce)
{
    ops.hidden = {hiddenApp(QStringLiteral("a1"), QStringLiteral("Calculator"))};
    open();
    unhideButton(QStringLiteral("a1"))->click();
    test::advance(0.1);
    view.reset();
    test::advance(1);
    test::drainMainQueue();
    EXPECT_EQ(ops.log, Log{"unhide a1"});
}
