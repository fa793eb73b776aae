// Tile drags on the grid, driven by mouse events on the cells and the manual clock: lifting a
// tile, arming spots after the hover delay, the reflow, merges, the writes of a drop per sort
// mode and while searching, the drag token that keeps an old drop from touching a new drag, the
// edge flips with the empty page beyond the last, the hand-over to the Dock, and the catalogue's
// objects, which only the catalogue's own edits change.
#include "ContentViewFixture.h"

#include "app/LaunchpadConfig.h"
#include "cells/CellPaintedView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadSearchView.h"
#include "platform/anim/FrameTicker.h"
#include "support/ViewGrab.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

using namespace ambrix;
using namespace ambrix::test;

namespace {

constexpr double frame = 1.0 / 60.0;

class ContentDragTest : public ContentViewFixture {
protected:
    void SetUp() override
    {
        ContentViewFixture::SetUp();
        view.dragController().services.dockRect = [this] { return dockRect; };
        view.dragController().services.showInfoToast = [this](const QString& message, double seconds) {
            toasts.append(message);
            toastSeconds = seconds;
        };
        view.dragController().services.makeDragSession = [this] {
            auto fake = std::make_unique<platform::FakeFileUrlDragSession>();
            session = fake.get();
            return std::unique_ptr<platform::FileUrlDragSession>(std::move(fake));
        };
    }

    // The host keeps a tile handed over the Dock (the shell's Dock functions in the program).
    bool dropAppOnDock(const QPointF&, const QUrl& url) override
    {
        dockDrops.append(url);
        return dockAccepts;
    }

    void TearDown() override
    {
        view.cancelInteractions();
        AppState::shared().setSortBy(SortByType::custom);
        ContentViewFixture::TearDown();
    }

    LaunchpadGroupView* cell(const QString& id) const { return view.mountedGroupViews().value(id); }

    // The icon of a cell in the view's coordinates.
    QRectF icon(const QString& id) const
    {
        LaunchpadGroupView* c = cell(id);
        const QRect tile = c->contentView()->geometry();
        return QRectF(c->mapTo(&view, tile.topLeft()), QSizeF(tile.size()));
    }
    QRectF frameOf(const QString& id) const
    {
        LaunchpadGroupView* c = cell(id);
        return QRectF(c->mapTo(&view, QPoint(0, 0)), QSizeF(c->size()));
    }
    // Spots of a cell: its left margin, right margin, the icon's centre and the title band.
    QPointF leftOf(const QString& id) const { return {(frameOf(id).left() + icon(id).left()) / 2, icon(id).center().y()}; }
    QPointF rightOf(const QString& id) const { return {(frameOf(id).right() + icon(id).right()) / 2, icon(id).center().y()}; }
    QPointF over(const QString& id) const { return icon(id).center(); }
    QPointF titleOf(const QString& id) const { return {icon(id).center().x(), (icon(id).bottom() + frameOf(id).bottom()) / 2}; }

    void send(QWidget* to, QEvent::Type type, const QPointF& viewPoint, Qt::MouseButtons held)
    {
        const QPointF local = to->mapFrom(&view, viewPoint.toPoint());
        QMouseEvent event(type, local, view.mapToGlobal(viewPoint),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    // Presses on a tile's icon and moves far enough to lift it.
    void lift(const QString& id)
    {
        grabbed = cell(id);
        const QPointF start = over(id);
        send(grabbed, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(grabbed, QEvent::MouseMove, start + QPointF(6, 0), Qt::LeftButton);
        advance(frame);
    }
    // Lets time pass frame by frame, so that completions (which run on the main queue) come in
    // the frame they belong to.
    void run(double seconds)
    {
        while (seconds > 1e-9) {
            const double step = std::min(seconds, frame);
            advance(step);
            seconds -= step;
        }
    }
    // Moves the pointer (the grabbing cell gets the event, as under a mouse grab) and rests.
    void moveTo(const QPointF& p, double rest = frame)
    {
        send(grabbed, QEvent::MouseMove, p, Qt::LeftButton);
        run(rest);
    }
    void release(const QPointF& p)
    {
        send(grabbed, QEvent::MouseButtonRelease, p, Qt::NoButton);
        advance(frame);
    }
    // Lets every animation and its completions finish.
    void settle() { run(1.0); }

    QStringList lastWrite() const { return store.writeBacks.empty() ? QStringList() : store.writeBacks.back(); }
    // Who asks for frames at the launcher's rate: a drag's per-frame loop does while it lasts.
    static int frameSubscribers()
    {
        const FrameRateRange& range = LaunchpadConfig::frameRateRange();
        return platform::FrameTicker::shared({range.minimum, range.maximum, range.preferred}).subscriberCount();
    }

    QPointer<LaunchpadGroupView> grabbed;
    std::optional<QRectF> dockRect;
    QStringList toasts;
    double toastSeconds = 0;
    platform::FakeFileUrlDragSession* session = nullptr;
    QList<QUrl> dockDrops;
    bool dockAccepts = false;
};

TEST_F(ContentDragTest, ALiftedTileLeavesAPreviewThatFollowsThePointerAtItsGrabOffset)
{
    load({{"a", "b", "c"}});
    const QPointF grab = over("a");
    const QPointF tileOrigin = icon("a").topLeft();
    lift("a");
    ASSERT_TRUE(view.dragController().draggingItem());
    EXPECT_TRUE(cell("a")->isDragging());
    EXPECT_EQ(cell("a")->alpha(), 0.0);
    QWidget* preview = view.dragController().draggingItem()->preview;
    ASSERT_TRUE(preview);
    auto* painted = qobject_cast<CellPaintedView*>(preview);
    ASSERT_TRUE(painted);
    EXPECT_DOUBLE_EQ(painted->alphaValue(), 0.85);
    EXPECT_EQ(view.dragController().draggingItem()->offset, grab - tileOrigin);

    moveTo({400, 300});
    EXPECT_EQ(QPointF(preview->pos()), QPointF(400, 300) - (grab - tileOrigin));
    EXPECT_GT(frameSubscribers(), 0);
}

TEST_F(ContentDragTest, ASpotArmsAfterTheHoverDelayAndAnotherSpotWithinItCancels)
{
    load({{"a", "b", "c", "d"}});
    lift("a");
    moveTo(rightOf("c"), 0.09);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d"}));
    // A different spot before 0.1 s: the first never takes effect.
    moveTo(over("d"), 0.05);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d"}));
    EXPECT_FALSE(cell("d")->isDraggingMerge());
    moveTo(rightOf("c"), 0.09);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d"}));
    run(0.02);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
    EXPECT_TRUE(view.dragController().iconAnimate());
    // The reflow takes 0.36 s; the model frames are at their slots at once.
    settle();
    EXPECT_FALSE(view.dragController().iconAnimate());
    EXPECT_EQ(QRectF(cell("b")->geometry()), view.cellFrameOnPage(0, 0));
    EXPECT_EQ(QRectF(cell("c")->geometry()), view.cellFrameOnPage(0, 1));
    EXPECT_EQ(QRectF(cell("a")->geometry()), view.cellFrameOnPage(0, 2));
    // Nothing is written while the drag lasts.
    EXPECT_TRUE(store.writeBacks.empty());
}

// Two rows: a b c d / e f g h. While an arming waits, the same kind of spot on the next cell keeps
// it; once it has taken effect (the tile moved), the same kind of spot on another cell arms anew,
// so the tile follows the pointer from margin to margin, and a pointer at rest after the reflow
// arms nothing more.
TEST_F(ContentDragTest, TheSameKindOfSpotOnTheNextCellKeepsAWaitingArmingAndArmsAnewOnceItTookEffect)
{
    const struct {
        const char* name;
        BrowsingStyleType style;
    } styles[] = {{"pages", BrowsingStyleType::paged}, {"sheet", BrowsingStyleType::scroll}};
    for (const auto& s : styles) {
        SCOPED_TRACE(s.name);
        AppState::shared().setBrowsingStyle(s.style);
        load({{"a", "b", "c", "d", "e", "f", "g", "h"}});
        const auto order = [this, &s] {
            if (s.style == BrowsingStyleType::paged) {
                return titlesOfPage(0);
            }
            QStringList ids;
            for (const LaunchpadGroupView* c : view.scrollGroupViews()) {
                ids.append(c->group()->id());
            }
            return ids;
        };
        // The spots of the third column: the targets stay at the slots while the tiles reflow.
        const QPointF upper = leftOf("c"), lower = leftOf("g");
        lift("a");
        // Into c's left margin and on into g's before the hover delay: c's arming is kept, and it
        // takes effect 0.1 s after it began, not 0.1 s after g was reached.
        moveTo(upper, 0.05);
        moveTo(lower, 0.06);
        EXPECT_EQ(order(), (QStringList{"b", "a", "c", "d", "e", "f", "g", "h"}));
        // It took effect: g's margin under the pointer arms anew.
        run(0.1);
        EXPECT_EQ(order(), (QStringList{"b", "c", "d", "e", "f", "a", "g", "h"}));
        // At rest g stays under the pointer: nothing arms again, however long it rests.
        run(1.0);
        EXPECT_EQ(order(), (QStringList{"b", "c", "d", "e", "f", "a", "g", "h"}));
        // Straight up into the margin of the tile now in the third slot (d): the tile goes there,
        // under the pointer, and rests.
        moveTo(upper, 0.15);
        EXPECT_EQ(order(), (QStringList{"b", "c", "a", "d", "e", "f", "g", "h"}));
        run(1.0);
        EXPECT_EQ(order(), (QStringList{"b", "c", "a", "d", "e", "f", "g", "h"}));
        // And down again: the drop lands before g, where the pointer is.
        moveTo(lower, 0.15);
        run(1.0);
        EXPECT_EQ(order(), (QStringList{"b", "c", "d", "e", "f", "a", "g", "h"}));
        release(lower);
        settle();
        EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "d@0.2", "e@0.3", "f@0.4", "a@0.5", "g@0.6", "h@0.7"}));
    }
}

TEST_F(ContentDragTest, AMergeDropMakesAnUntitledFolderAtOnceAndWritesItAfterTheGapCloses)
{
    load({{"a", "b", "c"}});
    lift("a");
    moveTo(titleOf("b"), 0.15); // the title band merges too
    EXPECT_TRUE(cell("b")->isDraggingMerge());
    EXPECT_EQ(view.dragController().draggingItem()->target, cell("b"));
    release(titleOf("b"));
    EXPECT_FALSE(cell("b")->isDraggingMerge());
    EXPECT_TRUE(cell("b")->group()->isFolder());
    EXPECT_EQ(cell("b")->group()->name(), QStringLiteral("Untitled"));
    EXPECT_TRUE(store.writeBacks.empty());
    settle();
    EXPECT_FALSE(view.dragController().draggingItem());
    EXPECT_TRUE(store.calls.contains(QStringLiteral("merge a>b")));
    EXPECT_EQ(describe(data.allGroups()), (QStringList{"b@0.1[app-b,app-a]", "c@0.2"}));
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c"}));
    EXPECT_TRUE(cell("b")->folderView());
}

// The cells a merge takes off the grid go back to the pool and are deleted once their groups are
// gone: after many merges only the cells of groups that still exist are alive.
TEST_F(ContentDragTest, MergedTilesLeaveNoCellsBehind)
{
    for (int i = 0; i < 50; ++i) {
        const QString source = QStringLiteral("s%1").arg(i), target = QStringLiteral("t%1").arg(i);
        load({{source, target}});
        lift(source);
        moveTo(over(target), 0.15);
        release(over(target));
        settle();
        ASSERT_TRUE(store.calls.contains(QStringLiteral("merge %1>%2").arg(source, target)));
    }
    load({{"last"}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<LaunchpadGroupView*> alive = view.findChildren<LaunchpadGroupView*>();
    EXPECT_EQ(alive.size(), view.mountedGroupViews().size() + view.reusableGroupViewPool().size());
    EXPECT_LE(alive.size(), 2);
}

TEST_F(ContentDragTest, ACustomSortDropWritesTheExactOrderOfEveryPage)
{
    load({{"a", "b", "c", "d", "e", "f", "g", "h"}, {"i", "j"}});
    lift("b");
    moveTo(rightOf("f"), 0.15);
    release(rightOf("f"));
    // The preview flies into the slot in 0.36 s; the order is written after it.
    EXPECT_TRUE(store.writeBacks.empty());
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"a@0.0", "c@0.1", "d@0.2", "e@0.3", "f@0.4", "b@0.5", "g@0.6", "h@0.7",
                                        "i@1.0", "j@1.1"}));
    EXPECT_TRUE(toasts.isEmpty());
    // What the user sees is what the store holds: the rebuilt page shows the tiles in their slots.
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "c", "d", "e", "f", "b", "g", "h"}));
    EXPECT_EQ(QRectF(cell("b")->geometry()), view.cellFrameOnPage(0, 5));
    EXPECT_FALSE(cell("b")->isDragging());
}

TEST_F(ContentDragTest, InNameSortADropShowsTheToastAndWritesNothingButAMergeWrites)
{
    AppState::shared().setSortBy(SortByType::name);
    load({{"a", "b", "c", "d"}});
    lift("a");
    moveTo(rightOf("c"), 0.15);
    // Name sort: the spot arms, but nothing reflows.
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d"}));
    release(rightOf("c"));
    settle();
    EXPECT_TRUE(store.writeBacks.empty());
    EXPECT_EQ(toasts, (QStringList{"Dragging to reorder is only available in Custom sort mode."}));
    EXPECT_DOUBLE_EQ(toastSeconds, 3.0);

    lift("a");
    moveTo(over("c"), 0.15);
    EXPECT_TRUE(cell("c")->isDraggingMerge());
    release(over("c"));
    settle();
    EXPECT_TRUE(store.calls.contains(QStringLiteral("merge a>c")));
    EXPECT_TRUE(describe(data.allGroups()).contains(QStringLiteral("c@0.2[app-c,app-a]")));
    EXPECT_EQ(toasts.size(), 1);
}

// A full page of tiles named <prefix>00, <prefix>01, …
QStringList fullPage(const QString& prefix)
{
    QStringList names;
    for (int i = 0; i < 16; ++i) {
        names.append(prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    return names;
}

// A drop refused in Name sort names no page to turn to: the merge that follows stays on its page
// rather than turning to the refused tile's stored page.
TEST_F(ContentDragTest, ARefusedDropTurnsNoPageAtTheNextUpdate)
{
    AppState::shared().setSortBy(SortByType::name);
    load({fullPage(QStringLiteral("a")), fullPage(QStringLiteral("b"))});
    view.scrollToPage(1, false);
    lift("b00");
    moveTo(rightOf("b02"), 0.15);
    release(rightOf("b02"));
    settle();
    ASSERT_EQ(toasts.size(), 1);

    view.scrollToPage(0, false);
    lift("a01");
    moveTo(over("a02"), 0.15);
    release(over("a02"));
    settle();
    ASSERT_TRUE(store.calls.contains(QStringLiteral("merge a01>a02")));
    EXPECT_EQ(view.currentPage(), 0);
}

TEST_F(ContentDragTest, ByDateNothingMergesOrReflows)
{
    AppState::shared().setSortBy(SortByType::added);
    load({{"a", "b", "c"}});
    const QStringList before = titlesOfPage(0);
    lift(before[0]);
    moveTo(over(before[1]), 0.15);
    EXPECT_FALSE(cell(before[1])->isDraggingMerge());
    moveTo(rightOf(before[2]), 0.15);
    EXPECT_EQ(titlesOfPage(0), before);
    EXPECT_FALSE(view.dragController().iconAnimate());
}

TEST_F(ContentDragTest, ADropWhileSearchingWritesNothingAndShowsNothing)
{
    load({{"a", "b", "c"}});
    lift("a");
    moveTo(over("b"), 0.15);
    EXPECT_TRUE(cell("b")->isDraggingMerge());
    // The tile turns out to be a search result: every target goes.
    cell("a")->setSearching(true);
    moveTo(over("b"), 0.15);
    EXPECT_FALSE(cell("b")->isDraggingMerge());
    release(over("b"));
    settle();
    EXPECT_TRUE(store.writeBacks.empty());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(ContentDragTest, ADragBegunDuringTheSettleIsNotTornDownByTheOldDrop)
{
    load({{"a", "b", "c", "d"}});
    lift("a");
    moveTo(rightOf("b"), 0.5);
    release(rightOf("b"));
    EXPECT_TRUE(store.writeBacks.empty());
    // 0.1 s into the 0.36 s settle the user lifts another tile.
    run(0.1);
    lift("c");
    // The earlier drop's order was written as the new drag began.
    ASSERT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "a@0.1", "c@0.2", "d@0.3"}));
    // The old settle's end passes: the new drag lives on with its display link.
    run(0.5);
    ASSERT_TRUE(view.dragController().draggingItem());
    EXPECT_EQ(view.dragController().draggingItem()->source, cell("c"));
    EXPECT_TRUE(cell("c")->isDragging());
    // Its per-frame loop runs: the preview follows the pointer.
    QWidget* preview = view.dragController().draggingItem()->preview;
    ASSERT_TRUE(preview);
    moveTo(over("d"));
    const QPoint before = preview->pos();
    moveTo(over("d") + QPointF(0, 1));
    EXPECT_EQ(preview->pos(), before + QPoint(0, 1));
    EXPECT_EQ(store.writeBacks.size(), 1u);
    release(over("d"));
    settle();
    EXPECT_FALSE(view.dragController().draggingItem());
}

TEST_F(ContentDragTest, AReflowCompletionAfterACancelWritesNothing)
{
    load({{"a", "b", "c", "d"}});
    lift("a");
    moveTo(rightOf("c"), 0.12);
    EXPECT_TRUE(view.dragController().iconAnimate());
    view.cancelInteractions();
    settle();
    EXPECT_TRUE(store.writeBacks.empty());
    EXPECT_FALSE(view.dragController().draggingItem());
    EXPECT_EQ(frameSubscribers(), 0);
    // The grid shows the stored order again.
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d"}));
    EXPECT_FALSE(cell("a")->isDragging());
}

TEST_F(ContentDragTest, AHideDuringTheSettleStillMakesTheDropsWrite)
{
    load({{"a", "b", "c", "d"}});
    lift("a");
    moveTo(rightOf("c"), 0.15);
    release(rightOf("c"));
    run(0.1); // the preview is still flying into its slot
    ASSERT_TRUE(view.dragController().draggingItem());
    ASSERT_TRUE(store.writeBacks.empty());
    view.cancelInteractions();
    ASSERT_EQ(store.writeBacks.size(), 1u) << "the drop was made before the hide";
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3"}));
    settle();
    EXPECT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
}

// Escape is the drop's own while the tile settles (0.36 s): the drag is still under way and its
// drop already made, so the key changes nothing else. From the settle's end it steps back as ever,
// here hiding the launcher.
TEST_F(ContentDragTest, EscapeWithinTheSettleBelongsToTheDropAndHidesTheLauncherAfterIt)
{
    load({{"a", "b", "c", "d"}});
    const auto escape = [this] {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        return view.handleKeyDown(&event);
    };
    lift("a");
    moveTo(rightOf("c"), 0.15);
    release(rightOf("c"));
    // 0.05 s and 0.3 s after the release.
    for (const double wait : {0.05, 0.25}) {
        run(wait);
        ASSERT_TRUE(view.dragController().draggingItem());
        EXPECT_TRUE(escape());
        EXPECT_EQ(launcher.dismissals, 0);
    }
    run(0.1);
    ASSERT_FALSE(view.dragController().draggingItem());
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3"})) << "the drop is kept";
    EXPECT_TRUE(escape());
    EXPECT_EQ(launcher.dismissals, 1);
}

TEST_F(ContentDragTest, ADropKeepsEveryGroupTheGridDoesNotShow)
{
    load({{"a", "b", "c", "d"}, {"e"}});
    // The grid still shows a publish from before e arrived; the model holds e.
    view.applyDisplayUpdate(data.allGroups().mid(0, 4), 1, LaunchpadDisplayChangeKind::structure);
    ASSERT_EQ(view.totalPages(), 1);
    lift("a");
    moveTo(rightOf("c"), 0.15);
    release(rightOf("c"));
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3", "e@1.0"}));
}

TEST_F(ContentDragTest, AFolderChangeDuringADragRescansOnceWhenTheDragEnds)
{
    load({{"a", "b", "c", "d", "e", "f", "g", "h"}, {"i"}});
    lift("a");
    view.requestApplicationRescan();
    view.requestApplicationRescan();
    // An edge flip's page animation ends mid-drag: still no rescan, whose reload would rebuild the
    // pages under the carried tile.
    moveTo({view.width() - 5.0, 300}, 0.62);
    ASSERT_EQ(view.currentPage(), 1);
    moveTo({500, 60}, 3.0);
    ASSERT_FALSE(view.pagedLayout().isScrollAnimating());
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_TRUE(view.needsRescan());
    release({500, 60});
    settle();
    EXPECT_EQ(store.calls, QStringList{"scan normal"});
    EXPECT_FALSE(view.needsRescan());
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.calls, QStringList{"scan normal"});
}

TEST_F(ContentDragTest, OnTheScrollingSheetATileMovedToTheEndStaysThere)
{
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    // d is stored on a later page than the others; the sheet shows them in one run.
    load({{"a", "b", "c"}, {"d"}});
    const auto sheet = [this] {
        QStringList ids;
        for (const LaunchpadGroupView* c : view.scrollGroupViews()) {
            ids.append(c->group()->id());
        }
        return ids;
    };
    ASSERT_EQ(sheet(), (QStringList{"a", "b", "c", "d"}));
    lift("a");
    const QPointF afterTheLastRow(view.width() / 2.0, frameOf("d").bottom() + 40);
    moveTo(afterTheLastRow, 0.15);
    EXPECT_EQ(sheet(), (QStringList{"b", "c", "d", "a"}));
    release(afterTheLastRow);
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "d@1.0", "a@1.1"}));
    EXPECT_EQ(sheet(), (QStringList{"b", "c", "d", "a"}));
}

TEST_F(ContentDragTest, TurningThePageByKeyWheelOrTrackpadCarriesTheTileAndArmsNothing)
{
    using Phase = LaunchpadContentView::ScrollInput::Phase;
    const struct {
        const char* name;
        std::function<void()> turn;
    } turns[] = {
        {"Ctrl+Right",
         [this] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
             EXPECT_TRUE(view.handleKeyDown(&key));
         }},
        {"wheel",
         [this] {
             LaunchpadContentView::ScrollInput input;
             input.deltaY = -1;
             input.timestamp = platform::Clock::current().mediaTime();
             view.handleScroll(input);
         }},
        {"trackpad",
         [this] {
             LaunchpadContentView::ScrollInput input;
             input.hasPreciseDeltas = true;
             input.scrollingDeltaX = -150;
             for (Phase phase : {Phase::began, Phase::changed, Phase::ended}) {
                 input.phase = phase;
                 view.handleScroll(input);
             }
         }},
    };
    for (const auto& each : turns) {
        SCOPED_TRACE(each.name);
        load({{"a", "b", "c", "d", "e", "f", "g", "h"}, {"i", "j"}});
        view.scrollToPage(0, false);
        lift("a");
        const QPointF p = over("b");
        moveTo(p, 0.05); // a merge with b about to arm
        each.turn();
        ASSERT_EQ(view.currentPage(), 1);
        EXPECT_EQ(titlesOfPage(1), (QStringList{"i", "j", "a"}));
        // Resting where b was: neither b, on the page that went, nor j, which the turn brought
        // under the pointer, is armed.
        run(0.3);
        ASSERT_TRUE(view.dragController().draggingItem());
        EXPECT_FALSE(view.dragController().draggingItem()->target);
        EXPECT_FALSE(cell("b")->isDraggingMerge());
        EXPECT_FALSE(cell("j")->isDraggingMerge());
        release(p);
        settle();
        EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "d@0.2", "e@0.3", "f@0.4", "g@0.5", "h@0.6", "i@1.0",
                                            "j@1.1", "a@1.2"}));
        EXPECT_TRUE(store.calls.filter(QStringLiteral("merge")).isEmpty());
    }
}

TEST_F(ContentDragTest, ALayoutPassDuringADragOrItsSettleWaitsForTheDropsWrite)
{
    load({{"a", "b", "c", "d"}});
    lift("a");
    moveTo(rightOf("c"), 0.15);
    ASSERT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
    // The Dock takes 80 points of the screen (a screen change, a resize, the Dock hand-over).
    const QSizeF columnBefore = view.columnSize();
    view.screenLookup = [](const QWidget*) {
        platform::ScreenInfo screen;
        screen.frame = QRectF(0, 0, width, height);
        screen.visibleFrame = QRectF(0, 80, width, height - 80);
        return std::optional<platform::ScreenInfo>(screen);
    };
    view.updateGridLayout();
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
    EXPECT_TRUE(view.isGridLayoutDeferred());
    release(rightOf("c"));
    run(0.1);
    view.updateGridLayout(); // during the settle
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3"}));
    // Once written, the layout ran with the new screen.
    EXPECT_FALSE(view.isGridLayoutDeferred());
    EXPECT_NE(view.columnSize(), columnBefore);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(QRectF(cell("a")->geometry()), view.cellFrameOnPage(0, 2));
}

// A screen change while a tile rests on the second page: the pages keep their places until the
// drop has been written, and so does the spot under the still pointer. It once moved one slot,
// measured against the new width, and the drop stored that slot.
TEST_F(ContentDragTest, AScreenChangeDuringADragKeepsTheSpotUnderThePointer)
{
    load({{"a", "b", "c", "d"}, {"e", "f", "g", "h"}});
    view.scrollToPage(1, false);
    lift("e");
    const QPointF spot = rightOf("g");
    moveTo(spot, 0.15);
    ASSERT_EQ(titlesOfPage(1), (QStringList{"f", "g", "e", "h"}));

    view.resize(width + 240, height);
    view.updateGridLayout();
    ASSERT_TRUE(view.isGridLayoutDeferred());
    moveTo(spot, 0.15);
    EXPECT_EQ(titlesOfPage(1), (QStringList{"f", "g", "e", "h"})) << "the spot moved under the pointer";
    release(spot);
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"a@0.0", "b@0.1", "c@0.2", "d@0.3", "f@1.0", "g@1.1", "e@1.2", "h@1.3"}));
    EXPECT_EQ(view.currentPage(), 1);
}

TEST_F(ContentDragTest, ACellTakenOutOfTheGridStillEndsTheDragOnRelease)
{
    load({{"a", "b", "c"}});
    lift("a");
    QPointer<LaunchpadGroupView> source = cell("a");
    // The cell leaves the grid mid-drag; the release reaches another widget.
    source->setParent(nullptr);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &up);
    advance(frame);
    EXPECT_TRUE(view.draggingEnded() || !view.dragController().draggingItem());
    settle();
    EXPECT_FALSE(view.dragController().draggingItem());
    EXPECT_EQ(frameSubscribers(), 0);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->isDragging());
    source->setParent(view.pageViews()[0]);
}

TEST_F(ContentDragTest, RestingAtTheEdgeFlipsAfter06sCarryingTheTileOntoAFullPage)
{
    const QStringList first = fullPage(QStringLiteral("a")), second = fullPage(QStringLiteral("b"));
    load({first, second});
    lift("a00");
    const QPointF edge(view.width() - 5, 300);
    // The zone is entered at the first frame after the move (within 1/60 s).
    moveTo(edge, 0.59);
    EXPECT_EQ(view.currentPage(), 0);
    run(0.03);
    EXPECT_EQ(view.currentPage(), 1);
    // The tile takes the full page's last slot and its former last tile waits hidden.
    EXPECT_EQ(titlesOfPage(1), second.mid(0, 15) + QStringList({"a00", "b15"}));
    // Leaving the zone and coming back waits the whole 0.6 s again.
    moveTo({500, 60}, 0.1);
    moveTo(edge, 0.3);
    EXPECT_EQ(view.totalPages(), 2);
    moveTo({500, 60}, 0.5);
    EXPECT_TRUE(cell("b15")->isHidden());
    EXPECT_EQ(titlesOfPage(0), first.mid(1));
    release({500, 60});
    settle();
    // The drop pages again: the carried-over tile pushes b15 onto a third page.
    QStringList expected;
    for (int i = 1; i < 16; ++i) {
        expected.append(QStringLiteral("%1@0.%2").arg(first[i]).arg(i - 1));
    }
    for (int i = 0; i < 15; ++i) {
        expected.append(QStringLiteral("%1@1.%2").arg(second[i]).arg(i));
    }
    expected << QStringLiteral("a00@1.15") << QStringLiteral("b15@2.0");
    EXPECT_EQ(lastWrite(), expected);
}

TEST_F(ContentDragTest, OnTheLastPageTheEdgeAddsAnEmptyPageAndTheNextRestFlipsOntoIt)
{
    load({{"a", "b", "c"}});
    lift("b");
    const QPointF edge(view.width() - 5, 300);
    moveTo(edge, 0.59);
    EXPECT_EQ(view.totalPages(), 1);
    run(0.03); // 0.6 s: an empty page is added, no flip yet
    EXPECT_EQ(view.totalPages(), 2);
    EXPECT_EQ(view.currentPage(), 0);
    run(0.6); // 1.2 s: onto the new page with the tile
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(titlesOfPage(1), (QStringList{"b"}));
    moveTo({500, 60}, 0.1);
    release({500, 60});
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"a@0.0", "c@0.1", "b@1.0"}));
}

TEST_F(ContentDragTest, OutsideCustomSortThePagesTurnWithoutTheTileAndNoPageIsAdded)
{
    AppState::shared().setSortBy(SortByType::name);
    load({fullPage(QStringLiteral("a")), {"b"}});
    const QString first = titlesOfPage(0).first();
    lift(first);
    const QPointF edge(view.width() - 5, 300);
    moveTo(edge, 0.61);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_TRUE(titlesOfPage(0).contains(first));
    run(0.6);
    EXPECT_EQ(view.totalPages(), 2);
    release(edge);
    settle();
}

TEST_F(ContentDragTest, OverTheDockTheApplicationIsHandedOverAsAFileUrl)
{
    load({{"a", "b", "c"}});
    dockRect = QRectF(view.mapToGlobal(QPointF(300, 660)), QSizeF(400, 40));
    lift("a");
    moveTo({500, 600});
    EXPECT_EQ(session, nullptr);
    moveTo({500, 680});
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(session->url(), cell("a")->group()->apps().first()->url());
    // The Dock takes it: nothing is written and the grid is the store's again.
    session->finish(platform::FileUrlDragOperation::link, view.mapToGlobal(QPointF(500, 680)));
    settle();
    EXPECT_FALSE(view.dragController().draggingItem());
    EXPECT_TRUE(store.writeBacks.empty());
    EXPECT_FALSE(cell("a")->isDragging());

    // No receiver, released over the Dock: the launcher keeps it there itself.
    dockAccepts = true;
    lift("b");
    moveTo({500, 680});
    ASSERT_TRUE(session && session->isActive());
    session->finish(platform::FileUrlDragOperation::none, view.mapToGlobal(QPointF(500, 680)));
    settle();
    EXPECT_EQ(dockDrops.size(), 1);
    EXPECT_TRUE(store.writeBacks.empty());

    // Released elsewhere without a receiver: an ordinary drop at the state the drag reached.
    lift("c");
    moveTo(leftOf("a"), 0.15);
    moveTo({500, 680});
    session->finish(platform::FileUrlDragOperation::none, view.mapToGlobal(QPointF(100, 100)));
    settle();
    EXPECT_EQ(dockDrops.size(), 1);
    EXPECT_EQ(lastWrite(), (QStringList{"c@0.0", "a@0.1", "b@0.2"}));
}

TEST_F(ContentDragTest, WhenTheDockTakesTheTileMidReflowTheCellsGoBackToTheirStoredSlots)
{
    load({{"a", "b", "c", "d"}});
    dockRect = QRectF(view.mapToGlobal(QPointF(300, 660)), QSizeF(400, 40));
    lift("a");
    moveTo(rightOf("c"), 0.15);
    EXPECT_TRUE(view.dragController().iconAnimate());
    moveTo({500, 680});
    ASSERT_TRUE(session && session->isActive());
    session->finish(platform::FileUrlDragOperation::copy, view.mapToGlobal(QPointF(500, 680)));
    settle();
    EXPECT_TRUE(store.writeBacks.empty());
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QRectF(view.pageGroupViews()[0][i]->geometry()), view.cellFrameOnPage(0, i)) << i;
    }
}

TEST_F(ContentDragTest, OnTheScrollingSheetADropWritesTheSheetOrder)
{
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    load({{"a", "b", "c", "d", "e", "f", "g", "h"}, {"i"}});
    ASSERT_EQ(view.scrollGroupViews().size(), 9);
    lift("a");
    EXPECT_FALSE(view.dragController().draggingItem()->pageIndex);
    moveTo(rightOf("c"), 0.15);
    release(rightOf("c"));
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3", "e@0.4", "f@0.5", "g@0.6", "h@0.7",
                                        "i@1.0"}));
    // No page turns on the sheet.
    lift("b");
    moveTo({view.width() - 5.0, 300}, 1.3);
    EXPECT_EQ(view.totalPages(), 2);
    release({view.width() - 5.0, 300});
    settle();
}

TEST_F(ContentDragTest, OnTheSheetATileCarriedAcrossRowsIsDrawnThereAndTheFarRowsStayHidden)
{
    // Enough tiles for many chunks of rows: the sheet shows only those near the view.
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    QList<QStringList> pages(16);
    for (int i = 0; i < 256; ++i) {
        pages[i / 16].append(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    load(pages);
    drainMainQueue();
    const QList<LaunchpadGroupView*>& sheet = view.scrollGroupViews();
    ASSERT_EQ(sheet.size(), 256);
    // The first tile of the second chunk of rows: in view, its row the first one of its chunk.
    qsizetype boundary = 1;
    while (boundary < sheet.size() && sheet[boundary]->parentWidget() == sheet[0]->parentWidget()) {
        ++boundary;
    }
    ASSERT_LT(boundary, sheet.size());
    const QString crossing = sheet[boundary]->group()->id();
    ASSERT_LT(frameOf(crossing).bottom(), double(height));
    QWidget* farChunk = sheet.last()->parentWidget();
    ASSERT_TRUE(farChunk->isHidden());

    // The first tile carried past the boundary: the tile there moves back into the row above.
    lift(sheet[0]->group()->id());
    EXPECT_TRUE(farChunk->isHidden()) << "a drag shows no row far from the view";
    moveTo(rightOf(crossing), 0.15);
    run(0.5);
    ASSERT_EQ(sheet[boundary - 1]->group()->id(), crossing);
    EXPECT_EQ(frameOf(crossing).top(), frameOf(sheet[boundary - 2]->group()->id()).top());
    const QImage during = view.grab().toImage();
    EXPECT_GT(shareUnlikeBackground(during, frameOf(crossing).toRect()), 0.02) << "drawn in its new row";

    release(rightOf(crossing));
    settle();
    // Each tile takes the pointer where it is drawn, the crossing one among them.
    for (const QString& id : {crossing, sheet[boundary]->group()->id(), sheet[0]->group()->id()}) {
        const QPoint centre = frameOf(id).center().toPoint();
        QWidget* hit = view.childAt(centre);
        while (hit && !qobject_cast<LaunchpadGroupView*>(hit)) {
            hit = hit->parentWidget();
        }
        EXPECT_EQ(hit, cell(id)) << id.toStdString();
    }
    EXPECT_TRUE(sheet.last()->parentWidget()->isHidden());
}

// The wheel turned with the tile held brings other rows under a pointer that rests, or moves a
// little: the gap opens under the pointer, as after a move onto the spot, and the drop lands
// there. The scroll kept the arming from before it (the same kind of spot, the tile's old gap now
// off screen), so no gap opened under the pointer and the drop went to the old gap.
TEST_F(ContentDragTest, OnTheSheetTheWheelTurnedUnderTheHeldTileOpensTheGapUnderThePointer)
{
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    QList<QStringList> pages(16);
    for (int i = 0; i < 256; ++i) {
        pages[i / 16].append(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    // Shown: the wheel reaches only a widget on screen.
    view.show();
    const struct {
        const char* name;
        QPointF moveAfterTheWheel;
    } cases[] = {
        {"resting", {}},
        {"moved a little", {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.sheetLayout().setOffset(0);
        load(pages);
        drainMainQueue();
        const QList<LaunchpadGroupView*>& sheet = view.scrollGroupViews();
        ASSERT_EQ(sheet.size(), 256);

        // In the right margin of a tile: the carried tile goes after it, into its slot.
        lift("t000");
        const QPointF before = rightOf("t009");
        moveTo(before, 0.15);
        ASSERT_EQ(sheet.indexOf(cell("t000")), 9);
        settle();

        // Through the grid, as over the search bar; over the tiles the sheet takes it directly.
        for (int notch = 0; notch < 7; ++notch) {
            QWheelEvent wheel(before, view.mapToGlobal(before), QPoint(), QPoint(0, -120), Qt::LeftButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &wheel);
            advance(frame);
        }
        ASSERT_GT(view.sheetLayout().offset(), 2 * view.scrollCellOrigin(0).height()) << "the wheel moved too little";
        const QPointF p = before + c.moveAfterTheWheel;
        if (!c.moveAfterTheWheel.isNull()) {
            moveTo(p);
        }
        run(0.15);
        settle();

        // The slot of the sheet under the pointer holds the carried tile.
        const QPointF onDocument = p + QPointF(0, view.sheetLayout().offset());
        int slot = -1;
        for (int i = 0; i < 256 && slot < 0; ++i) {
            slot = view.scrollCellOrigin(i).contains(onDocument) ? i : -1;
        }
        ASSERT_GT(slot, 9);
        EXPECT_EQ(sheet.indexOf(cell("t000")), slot);
        release(p);
        settle();
        const QStringList written = lastWrite();
        ASSERT_EQ(written.size(), 256);
        EXPECT_TRUE(written[slot].startsWith(QStringLiteral("t000@"))) << written[slot].toStdString();
    }
}

TEST(FileUrlDragTest, OnlyCopyAndLinkAreOffered)
{
    EXPECT_EQ(platform::FileUrlDragSession::offeredActions(), Qt::CopyAction | Qt::LinkAction);
    EXPECT_FALSE(platform::FileUrlDragSession::offeredActions().testFlag(Qt::MoveAction));
}

TEST_F(ContentDragTest, AFolderIsNeverHandedToTheDockNorMergedIntoATile)
{
    loadGroups({folder("F", "Games", {makeApp("x"), makeApp("y")}, 0, 0), single("b", 0, 1)});
    dockRect = QRectF(view.mapToGlobal(QPointF(300, 660)), QSizeF(400, 40));
    lift("F");
    EXPECT_TRUE(view.dragController().draggingItem()->appURL.isEmpty());
    moveTo(over("b"), 0.15);
    EXPECT_FALSE(cell("b")->isDraggingMerge());
    moveTo({500, 680});
    EXPECT_EQ(session, nullptr);
    release({500, 680});
    settle();
}

TEST_F(ContentDragTest, AWholeDragThroughMouseEventsMovesThePixelsAndTheStore)
{
    load({{"a", "b", "c", "d"}});
    view.show();
    const QRectF slot2 = view.cellFrameOnPage(0, 2);
    // Press on b, carry it in small steps over c's right margin, rest, release.
    grabbed = cell("b");
    QPointF p = over("b");
    send(grabbed, QEvent::MouseButtonPress, p, Qt::LeftButton);
    const QPointF goal = rightOf("c");
    for (int step = 1; step <= 10; ++step) {
        send(grabbed, QEvent::MouseMove, p + (goal - p) * (step / 10.0), Qt::LeftButton);
        advance(frame);
    }
    run(0.5);
    // Mid-drag: c slid into b's old slot, b's slot is empty on screen, and the preview sits
    // under the pointer.
    EXPECT_EQ(QRectF(cell("c")->geometry()), view.cellFrameOnPage(0, 1));
    QWidget* preview = view.dragController().draggingItem()->preview;
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->geometry().contains(goal.toPoint()));
    const QImage shot = view.grab().toImage();
    const QRectF emptySlot = view.cellFrameOnPage(0, 2);
    EXPECT_EQ(shot.pixelColor(emptySlot.center().toPoint()), shot.pixelColor(QPoint(5, view.height() - 5)));
    send(grabbed, QEvent::MouseButtonRelease, goal, Qt::NoButton);
    run(0.18);
    // Half-way through the settle the preview is on its way from the pointer to the slot.
    const QPointF halfway = preview->geometry().topLeft();
    const QPointF slotIcon = QPointF(view.cellFrameOnPage(0, 2).topLeft()) + QPointF(cell("b")->contentView()->pos());
    EXPECT_GT(halfway.x(), std::min(slotIcon.x(), goal.x()) - 1);
    EXPECT_LT(halfway.x(), std::max(slotIcon.x(), goal.x()) + 1);
    settle();
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "c", "b", "d"}));
    EXPECT_EQ(QRectF(cell("b")->geometry()), slot2);
    EXPECT_EQ(cell("b")->alpha(), 1.0);
    EXPECT_EQ(lastWrite(), (QStringList{"a@0.0", "c@0.1", "b@0.2", "d@0.3"}));
    EXPECT_FALSE(view.dragController().draggingItem());
    view.hide();
}

// --- The catalogue owns every edit ---------------------------------------------------------------

// All that a cell shows of the display model's objects and a drop writes.
QStringList modelValues(const QList<LaunchpadGroupPtr>& groups)
{
    QStringList values;
    for (const LaunchpadGroupPtr& group : groups) {
        QStringList apps;
        for (const LaunchpadAppPtr& app : group->apps()) {
            apps.append(app->id() + QLatin1Char('/') + app->alias());
        }
        values.append(QStringLiteral("%1 \"%2\"%3 %4.%5 [%6]")
                          .arg(group->id(), group->name(), group->isFolder() ? QStringLiteral(" folder") : QString())
                          .arg(group->page())
                          .arg(group->order())
                          .arg(apps.join(QLatin1Char(','))));
    }
    return values;
}

// The grid's cells hold copies of the catalogue's cells: a drag cut off while the tiles reflow and
// a merge drop until its tiles have settled leave every object of the arrangement as it was; the
// catalogue alone changes them, when it carries the merge out and publishes.
TEST_F(ContentDragTest, TheCataloguesObjectsChangeOnlyWhenItCarriesTheDropOut)
{
    load({{"a", "b", "c", "d"}});
    const QList<LaunchpadGroupPtr> objects = data.allGroups();
    const QStringList loaded = modelValues(objects);
    QStringList publishedWith;
    data.setDidDataChange([&](const LaunchpadDisplayUpdate& update) {
        publishedWith.append(modelValues(objects).join(QLatin1Char(';')));
        view.applyDisplayUpdate(update);
    });

    lift("a");
    moveTo(rightOf("c"), 0.12);
    ASSERT_TRUE(view.dragController().iconAnimate());
    view.cancelInteractions();
    settle();
    EXPECT_EQ(modelValues(objects), loaded);
    EXPECT_EQ(data.allGroups(), objects);

    publishedWith.clear();
    lift("a");
    moveTo(over("b"), 0.15);
    release(over("b"));
    // The tile shows the folder it becomes; the catalogue's cell is not the tile's.
    ASSERT_TRUE(cell("b")->group()->isFolder());
    EXPECT_EQ(modelValues(objects), loaded);
    EXPECT_TRUE(publishedWith.isEmpty());
    settle();
    const QStringList merged{loaded[0],
                             QStringLiteral("b \"Untitled\" folder 0.1 [app-b/,app-a/]"), loaded[2], loaded[3]};
    EXPECT_EQ(modelValues(objects), merged);
    EXPECT_EQ(publishedWith, QStringList{merged.join(QLatin1Char(';'))});
    EXPECT_EQ(data.allGroups(), (QList<LaunchpadGroupPtr>{objects[1], objects[2], objects[3]}));
    data.setDidDataChange([this](const LaunchpadDisplayUpdate& update) { view.applyDisplayUpdate(update); });
}

// A reorder is the catalogue's edit on its own cells: the drop names the cell and where it landed,
// and the tiles' copies (here one that missed a change of the catalogue) never become the model.
TEST_F(ContentDragTest, AReorderMovesTheCataloguesOwnCells)
{
    load({{"a", "b", "c", "d"}, {"e"}});
    const QList<LaunchpadGroupPtr> objects = data.allGroups();
    // A change the grid has not been shown yet.
    objects[3]->setName(QStringLiteral("renamed"));
    lift("a");
    moveTo(rightOf("c"), 0.15);
    release(rightOf("c"));
    settle();
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3", "e@1.0"}));
    EXPECT_EQ(data.allGroups(), (QList<LaunchpadGroupPtr>{objects[1], objects[2], objects[0], objects[3], objects[4]}));
    EXPECT_EQ(data.allGroups()[3]->name(), QStringLiteral("renamed"));
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "c", "a", "d"}));
}

// A grid whose tiles hand their title edits to a second catalogue, which has none of the grid's
// cells and so takes none of the edits.
class RefusedTitleEditTest : public ContentDragTest {
protected:
    void SetUp() override
    {
        services.dataManager = [this]() -> LaunchpadDataManager& { return other; };
        ContentDragTest::SetUp();
    }
    const AppTileServices& tileServices() const override { return services; }

    FakeCatalogStore otherStore;
    LaunchpadDataManager other{otherStore, AppState::shared()};
    AppTileServices services;
};

// A tile's title edit changes nothing of its own: the title shows what the catalogue keeps, and
// an edit the catalogue does not take leaves the tile, its folder and its application as they were.
TEST_F(RefusedTitleEditTest, ATitleEditTheCatalogueDoesNotTakeChangesNothing)
{
    loadGroups({folder(QStringLiteral("f"), QStringLiteral("Tools"), {makeApp(QStringLiteral("x"))}),
                single(QStringLiteral("b"), 0, 1)});
    const QStringList loaded = modelValues(data.allGroups());
    for (const QString& id : {QStringLiteral("f"), QStringLiteral("b")}) {
        SCOPED_TRACE(id.toStdString());
        LaunchpadGroupView* tile = cell(id);
        const QString title = tile->titleText();
        tile->beginRename();
        ASSERT_TRUE(tile->titleEditorView()->isEditing());
        tile->titleEditorView()->titleField()->setText(QStringLiteral("Renamed"));
        tile->titleEditorView()->endEditing(true);
        EXPECT_EQ(tile->titleText(), title);
        EXPECT_EQ(modelValues(data.allGroups()), loaded);
    }
    EXPECT_TRUE(otherStore.calls.isEmpty());
}

} // namespace
