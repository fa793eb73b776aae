/*
 * Tests the toast overlay. ToastManager keeps the list of toasts and their dismiss timers, and
 * attaches a container to a root widget inside a window. The ToastsView within it lays out one
 * ToastView card per toast. The fixture builds an 800×600 window with a click-counting content
 * widget under the overlay. It supplies the visible screen frame through a provider, which decides
 * how far above the bottom the stack sits. Timers and animations run on the test clock moved by
 * test::advance. Animations stay off unless a test turns them on, and finishAnimations brings them
 * to their end.
 */
#include "app/ToastManager.h"
#include "app/ToastView.h"
#include "app/ToastsView.h"
#include "support/Contrast.h"
#include "support/ViewGrab.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace ambrix;

namespace {

// The launcher content behind the overlay: a wallpaper-like backdrop that counts the clicks it gets.
class ContentProbe : public QWidget {
public:
    using QWidget::QWidget;
    // Counts the clicks that pass through the overlay to the content.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        // Accepting stops the press here, so each click counts once.
        event->accept();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0.0, QColor(0x3B, 0x4E, 0x8C));
        sky.setColorAt(0.55, QColor(0x8E, 0x5A, 0x9E));
        sky.setColorAt(1.0, QColor(0xE8, 0x9C, 0x6A));
        painter.fillRect(rect(), sky);
        // A warm glow near the lower left, where the cards stack, gives light and dark areas
        // behind them.
        QRadialGradient glow(QPointF(width() * 0.2, height() * 0.85), width() * 0.35);
        glow.setColorAt(0.0, QColor(255, 240, 200, 170));
        glow.setColorAt(1.0, QColor(255, 240, 200, 0));
        painter.fillRect(rect(), glow);
    }
};

class ToastsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 800, 600);
        root = new QWidget(window.get());
        root->setGeometry(0, 0, 800, 600);
        content = new ContentProbe(root);
        content->setGeometry(root->rect());
        manager = std::make_unique<ToastManager>();
        // The provider returns the fixture's visibleFrame, so a test can change that member and
        // call layoutOverlay to move the stack.
        manager->setVisibleFrameProvider([this](QWidget*) { return visibleFrame; });
        manager->attach(root, window.get());
        // With animations off, cards sit at their final geometry as soon as they are shown.
        manager->hostingView()->setAnimationsEnabled(false);
    }

    void TearDown() override
    {
        // The manager goes before the window that hosts its overlay; draining then handles
        // anything left queued.
        manager.reset();
        window.reset();
        test::drainMainQueue();
    }

    // Toasts are kept in the order shown, so the last one is the newest; with none, this is a null
    // id.
    QUuid lastId() const { return manager->toasts().isEmpty() ? QUuid() : manager->toasts().last().id; }
    ToastsView* stack() const { return manager->hostingView(); }

    // By default the whole window is visible, so nothing is reserved at the bottom.
    std::optional<QRectF> visibleFrame = QRectF(0, 0, 800, 600);
    std::unique_ptr<QWidget> window;
    QWidget* root = nullptr;
    ContentProbe* content = nullptr;
    std::unique_ptr<ToastManager> manager;
};

} // namespace

TEST_F(ToastsTest, ShowsTrimmedMessagesAndIgnoresBlankOnes)
{
    // A message of whitespace only adds no toast.
    manager->showToast(ToastType::info, QStringLiteral(" \t \n"));
    EXPECT_TRUE(manager->toasts().isEmpty());
    manager->showToast(ToastType::warning, QStringLiteral("  Saved \n"));
    ASSERT_EQ(manager->toasts().size(), 1);
    EXPECT_EQ(manager->toasts().first().message, QStringLiteral("Saved"));
    EXPECT_EQ(manager->toasts().first().type, ToastType::warning);
    ASSERT_EQ(stack()->cards().size(), 1);
    // The card is created as soon as the toast is shown.
    EXPECT_EQ(stack()->cards().first()->item().message, QStringLiteral("Saved"));
}

TEST_F(ToastsTest, DropsToastsWithoutAnAttachedPanel)
{
    ToastManager unattached;
    // Without an attached root, the toast is dropped, not queued, and no timer is left running.
    unattached.showToast(ToastType::info, QStringLiteral("Hello"), 3.0);
    EXPECT_TRUE(unattached.toasts().isEmpty());
    EXPECT_FALSE(unattached.hasPendingAutoDismiss(QUuid()));

    ToastManager windowless;
    QWidget otherRoot;
    // Attaching with no window drops toasts as well.
    windowless.attach(&otherRoot, nullptr);
    windowless.showToast(ToastType::info, QStringLiteral("Hello"));
    EXPECT_TRUE(windowless.toasts().isEmpty());

    // Destroying the window takes the root and the overlay with it; the manager then drops new
    // toasts instead of using a dead view.
    window.reset(); // the panel (and the root view in it) goes away
    manager->showToast(ToastType::info, QStringLiteral("Hello"));
    EXPECT_TRUE(manager->toasts().isEmpty());
}

TEST_F(ToastsTest, AutoDismissRemovesTheToastThenRunsItsClosure)
{
    int calls = 0;
    qsizetype toastsSeenByClosure = -1;
    manager->showToast(ToastType::info, QStringLiteral("Reordered"), 3.0, [&] {
        ++calls;
        toastsSeenByClosure = manager->toasts().size();
    });
    const QUuid id = lastId();
    EXPECT_TRUE(manager->hasPendingAutoDismiss(id));
    // At 2.9 of 3.0 seconds the toast is still shown; the last 0.1 triggers removal.
    test::advance(2.9);
    EXPECT_EQ(manager->toasts().size(), 1);
    EXPECT_EQ(calls, 0);
    test::advance(0.1);
    EXPECT_TRUE(manager->toasts().isEmpty());
    EXPECT_TRUE(stack()->cards().isEmpty());
    EXPECT_EQ(calls, 1);
    // The closure sees 0 toasts, so removal happens before it runs.
    EXPECT_EQ(toastsSeenByClosure, 0) << "the closure runs after the toast is gone";
    EXPECT_FALSE(manager->hasPendingAutoDismiss(id));
    // The closure runs at most once, however long the clock runs on.
    test::advance(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(ToastsTest, ManualDismissalNeverRunsTheClosure)
{
    int calls = 0;
    manager->showToast(ToastType::error, QStringLiteral("Failed"), 3.0, [&] { ++calls; });
    const QUuid id = lastId();
    // Dismissing by id removes the toast and cancels its timer, so the closure never runs.
    manager->dismiss(id);
    EXPECT_TRUE(manager->toasts().isEmpty());
    EXPECT_FALSE(manager->hasPendingAutoDismiss(id));
    // An id already removed is ignored.
    manager->dismiss(id); // a second removal does nothing
    test::advance(5);
    EXPECT_EQ(calls, 0);
}

TEST_F(ToastsTest, DismissWithoutIdRemovesTheNewestAndCancelsItsTimer)
{
    // With no toasts, dismiss() without an id does nothing.
    manager->dismiss(); // nothing shown: nothing happens
    int olderCalls = 0;
    int newerCalls = 0;
    manager->showToast(ToastType::info, QStringLiteral("Older"), 3.0, [&] { ++olderCalls; });
    const QUuid older = lastId();
    manager->showToast(ToastType::info, QStringLiteral("Newer"), 2.0, [&] { ++newerCalls; });
    const QUuid newer = lastId();
    // Removes the newest, "Newer", and cancels its 2-second timer; "Older" keeps its 3-second one
    // and fires at 3.
    manager->dismiss();
    ASSERT_EQ(manager->toasts().size(), 1);
    EXPECT_EQ(manager->toasts().first().id, older);
    EXPECT_FALSE(manager->hasPendingAutoDismiss(newer));
    test::advance(3);
    EXPECT_TRUE(manager->toasts().isEmpty());
    EXPECT_EQ(olderCalls, 1);
    EXPECT_EQ(newerCalls, 0);
}

TEST_F(ToastsTest, TwoToastsStackInOrderAndEachLeavesOnItsOwnTimer)
{
    manager->showToast(ToastType::info, QStringLiteral("First"), 2.0);
    manager->showToast(ToastType::warning, QStringLiteral("Second"), 4.0);
    const QList<ToastView*> cards = stack()->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->item().message, QStringLiteral("First"));
    EXPECT_EQ(cards[1]->item().message, QStringLiteral("Second"));
    EXPECT_LT(cards[0]->geometry().bottom(), cards[1]->geometry().top()) << "the newer one sits below";
    // QRect's bottom() is the last row inside, hence the −1: the gap between cards is 10.
    EXPECT_EQ(cards[1]->geometry().top() - cards[0]->geometry().bottom() - 1, 10);
    // Cards start 24 from the left edge.
    EXPECT_EQ(cards[0]->x(), 24);
    // Each toast leaves on its own timer: the first at 2 s, the second 2 s later at 4 s.
    test::advance(2);
    ASSERT_EQ(manager->toasts().size(), 1);
    EXPECT_EQ(manager->toasts().first().message, QStringLiteral("Second"));
    test::advance(2);
    EXPECT_TRUE(manager->toasts().isEmpty());
}

TEST_F(ToastsTest, OnlyToastsThatStayShowACloseButton)
{
    struct Case {
        std::optional<double> duration;
        bool closeButton;
    };
    // No duration, zero or negative means the toast stays and shows a close button; a positive
    // duration means an auto-dismiss timer and no button.
    const Case cases[] = {{std::nullopt, true}, {0.0, true}, {-1.0, true}, {3.0, false}};
    for (const Case& c : cases) {
        manager->showToast(ToastType::info, QStringLiteral("Message"), c.duration);
        ToastView* card = stack()->cardFor(lastId());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(!card->closeButtonRect().isEmpty(), c.closeButton) << c.duration.value_or(-99);
        EXPECT_EQ(manager->hasPendingAutoDismiss(lastId()), !c.closeButton);
    }
    // After 100 s only the 3-second toast has left, so three remain.
    test::advance(100);
    EXPECT_EQ(manager->toasts().size(), 3) << "toasts without a positive duration stay";
}

TEST_F(ToastsTest, CardsAreBetween260And300WideAndLongMessagesWrap)
{
    manager->showToast(ToastType::info, QStringLiteral("Hi"), 3.0);
    ToastView* small = stack()->cardFor(lastId());
    manager->showToast(ToastType::info, QStringLiteral("This message is far too long to fit on a single line of a toast card, "
                                                       "so it wraps onto further lines instead of being cut off"));
    ToastView* large = stack()->cardFor(lastId());
    ASSERT_TRUE(small && large);
    // The short message gets the minimum width of 260, the long one the maximum of 300, and it
    // wraps onto more lines.
    EXPECT_EQ(small->width(), 260);
    EXPECT_EQ(large->width(), 300);
    EXPECT_GT(large->height(), small->height() + 20);
    // A one-line card is 42 high (24 + 18).
    EXPECT_EQ(small->height(), 24 + 18);
}

TEST_F(ToastsTest, ClosingACardRemovesOnlyThatToast)
{
    manager->showToast(ToastType::info, QStringLiteral("Stays"));
    manager->showToast(ToastType::warning, QStringLiteral("Closed"));
    ToastView* card = stack()->cardFor(lastId());
    ASSERT_NE(card, nullptr);
    // Clicking the centre of the newest card's close button removes that toast alone.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->closeButtonRect().center().toPoint());
    ASSERT_EQ(manager->toasts().size(), 1);
    EXPECT_EQ(manager->toasts().first().message, QStringLiteral("Stays"));
    // A click on the card beside its button closes nothing.
    ToastView* remaining = stack()->cards().first();
    // x 30 lies beside the close button, so this click closes nothing.
    QTest::mouseClick(remaining, Qt::LeftButton, {}, QPoint(30, remaining->height() / 2));
    EXPECT_EQ(manager->toasts().size(), 1);
}

TEST_F(ToastsTest, ClicksBesideTheToastsReachTheContentBehind)
{
    // An overlay with no toasts is skipped by hit-testing, so childAt finds the content.
    EXPECT_EQ(window->childAt(400, 300), content) << "an overlay without toasts takes no clicks";
    manager->showToast(ToastType::info, QStringLiteral("Stays until closed"));
    ToastView* card = stack()->cards().first();
    // Points are mapped to window coordinates so childAt and the clicks below use the same frame.
    const QPoint cardCentre = card->mapTo(window.get(), card->rect().center());
    const QPoint close = card->mapTo(window.get(), card->closeButtonRect().center().toPoint());
    EXPECT_EQ(window->childAt(400, 300), content);
    // One card height above the card's centre is outside every card, so the content is found
    // there.
    EXPECT_EQ(window->childAt(cardCentre + QPoint(0, -card->height())), content) << "just above the card";
    EXPECT_EQ(window->childAt(cardCentre), card);

    // Real clicks routed through the shown window.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Settles any pending animation so the card is at its final place before real clicks go
    // through the window.
    stack()->finishAnimations();
    // (600, 100) is far from the stack at the lower left, so the click reaches the content.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(600, 100));
    EXPECT_EQ(content->presses, 1);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, cardCentre);
    EXPECT_EQ(content->presses, 1) << "the card keeps its clicks";
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, close);
    EXPECT_TRUE(manager->toasts().isEmpty());
    stack()->finishAnimations();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, cardCentre);
    // Once the card is gone and its leaving animation has finished, its former place passes clicks
    // through again.
    EXPECT_EQ(content->presses, 2) << "the closed card's place lets clicks through again";
}

TEST_F(ToastsTest, RemovalDoesNotWaitForTheLeavingAnimation)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    stack()->setAnimationsEnabled(true);
    int calls = 0;
    // With animations on, the toast leaves after 1 s.
    manager->showToast(ToastType::info, QStringLiteral("Animated"), 1.0, [&] { ++calls; });
    test::advance(1);
    // The model, the card list and the closure are all done at once, while the card is still
    // animating out.
    EXPECT_TRUE(manager->toasts().isEmpty());
    EXPECT_TRUE(stack()->cards().isEmpty());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(stack()->cardRegion().isEmpty()) << "still drawn while it leaves";
    stack()->finishAnimations();
    // cardRegion empties only when the leaving animation ends; then the lower-left point reaches
    // the content again.
    EXPECT_TRUE(stack()->cardRegion().isEmpty());
    EXPECT_EQ(window->childAt(100, 550), content);
}

TEST_F(ToastsTest, BottomInsetKeepsTheStackAboveTheDock)
{
    window->setGeometry(0, 0, 1920, 1080);
    root->setGeometry(window->rect());
    struct Case {
        const char* label;
        std::optional<QRectF> visible;
        qreal inset;
    };
    // The inset is 20 plus whatever the visible frame leaves out below the window: 70 + 20 = 90
    // with the bottom strip, 20 for a left strip, a top bar or no screen.
    const Case cases[] = {
        {"Dock at the bottom taking 70", QRectF(0, 0, 1920, 1010), 90},
        {"Dock on the left", QRectF(70, 0, 1850, 1080), 20},
        {"menu bar only", QRectF(0, 25, 1920, 1055), 20},
        {"no screen at all", std::nullopt, 20},
    };
    for (const Case& c : cases) {
        visibleFrame = c.visible;
        manager->layoutOverlay();
        EXPECT_EQ(manager->bottomInset(), c.inset) << c.label;
    }
    visibleFrame = QRectF(0, 0, 1920, 1010);
    manager->layoutOverlay();
    manager->showToast(ToastType::info, QStringLiteral("Above the Dock"));
    ToastView* card = stack()->cards().first();
    // bottom() + 1 is the card's bottom edge, so the stack ends 90 above the root's bottom at
    // 1080.
    EXPECT_EQ(root->height() - (card->geometry().bottom() + 1), 90);
}

TEST(ToastRules, BottomInsetAndStackAreComputedUpwards)
{
    // y-up: a 1920×1080 panel whose screen loses 70 points to a Dock at the bottom.
    EXPECT_EQ(ToastManager::bottomInsetFor(QRectF(0, 0, 1920, 1080), QRectF(0, 70, 1920, 1010)), 90);
    // A window placed 100 points up the screen: the Dock lies below it.
    EXPECT_EQ(ToastManager::bottomInsetFor(QRectF(0, 100, 800, 600), QRectF(0, 70, 1920, 1010)), -10);
    // In y-up terms the first case gives 70 + 20 = 90; the second gives 70 + 20 − 100 = −10, so
    // the inset can go negative; without a screen it is 20.
    EXPECT_EQ(ToastManager::bottomInsetFor(QRectF(0, 0, 800, 600), std::nullopt), 20);

    // y-up layout from inset 90: the newest card sits at y 90 with height 60, and the older one at
    // 90 + 60 + 10 = 160; both at x 24.
    const QList<QRectF> frames = ToastsView::stackLayout(QSizeF(800, 600), 90, {QSizeF(260, 42), QSizeF(300, 60)});
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[1], QRectF(24, 90, 300, 60)) << "newest at the bottom";
    EXPECT_EQ(frames[0], QRectF(24, 160, 260, 42));
}

TEST(ToastOverlay, MovesToANewRootAndSurvivesAGoneOne)
{
    ToastManager manager;
    auto first = std::make_unique<QWidget>();
    first->resize(400, 300);
    QWidget* before = new QWidget(first.get()); // content added before the attach
    manager.attach(first.get(), first.get());
    ToastsView* hosting = manager.hostingView();
    ASSERT_NE(hosting, nullptr);
    // The container is parented to the root, stacked above content added earlier, and fills the
    // root.
    EXPECT_EQ(manager.containerView()->parentWidget(), first.get());
    EXPECT_EQ(first->children().last(), manager.containerView()) << "above the existing content";
    EXPECT_EQ(manager.containerView()->geometry(), first->rect());
    // The resize is only seen once the root is shown; the container and hosting view then follow
    // it to 500×350.
    first->show(); // a hidden widget defers its resize events until it is shown
    first->resize(500, 350);
    EXPECT_EQ(manager.containerView()->size(), QSize(500, 350)) << "follows the root's size";
    EXPECT_EQ(hosting->size(), QSize(500, 350));
    Q_UNUSED(before);

    QWidget second;
    second.resize(640, 480);
    // Attaching to another root moves the container; the hosting view is kept, not rebuilt.
    manager.attach(&second, &second);
    EXPECT_EQ(manager.containerView()->parentWidget(), &second);
    EXPECT_EQ(manager.hostingView(), hosting) << "made once";
    EXPECT_EQ(manager.containerView()->size(), QSize(640, 480));

    auto third = std::make_unique<QWidget>();
    manager.attach(third.get(), third.get());
    // Destroying the attached root destroys the overlay, so the next toast is dropped.
    third.reset(); // the overlay goes with it
    manager.showToast(ToastType::info, QStringLiteral("Dropped"));
    EXPECT_TRUE(manager.toasts().isEmpty());
    QWidget fourth;
    // Attaching to a fresh root creates a hosting view again, and toasts show once more.
    manager.attach(&fourth, &fourth);
    ASSERT_NE(manager.hostingView(), nullptr);
    manager.showToast(ToastType::info, QStringLiteral("Shown"));
    EXPECT_EQ(manager.hostingView()->cards().size(), 1);
}

TEST(ToastOverlay, PendingTimersDoNothingOnceTheManagerIsGone)
{
    QWidget root;
    int calls = 0;
    {
        // The manager is destroyed with its timer still pending.
        ToastManager manager;
        manager.attach(&root, &root);
        manager.showToast(ToastType::info, QStringLiteral("Bye"), 1.0, [&] { ++calls; });
    }
    test::advance(2);
    // No closure runs after the manager is gone, and no ToastsView is left in the root.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(root.findChildren<ToastsView*>().isEmpty());
}

TEST_F(ToastsTest, GrabsTheToastStack)
{
    // A visible frame 60 short at the bottom gives an inset of 60 + 20 = 80 after layoutOverlay.
    visibleFrame = QRectF(0, 0, 800, 540);
    manager->layoutOverlay();
    manager->showToast(ToastType::info, QStringLiteral("Drag to reorder only works with custom sorting"), 3.0);
    manager->showToast(ToastType::warning, QStringLiteral("Some folders could not be read"));
    // An error with duration 0 stays until closed, so its card also shows a close button.
    manager->showToast(ToastType::error,
                       QStringLiteral("The backup could not be restored because the file is damaged or was made by a newer version"),
                       0.0);
    test::saveGrab(*window, QStringLiteral("toasts"));
    // Three cards, each showing its text on its plate.
    ASSERT_EQ(stack()->cards().size(), 3);
    for (ToastView* card : stack()->cards()) {
        // Each card's own grab must show enough pixels unlike its plate to prove its text and
        // symbol were drawn.
        EXPECT_GT(test::shareUnlikeBackground(card->grab().toImage()), 0.02);
    }
}

TEST_F(ToastsTest, ACardRisesOnTheClockAndSettlesWhereTheLayoutPutsIt)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    stack()->setAnimationsEnabled(true);
    manager->showToast(ToastType::info, QStringLiteral("Rising"));
    ToastView* card = stack()->cards().first();
    // With animations on, a new card starts at the stack's height, just below the bottom edge.
    const int startY = card->y();
    EXPECT_EQ(startY, stack()->height()) << "enters from below the bottom edge";

    // After 0.1 s it has risen and begun to fade in.
    test::advance(0.1);
    const int midY = card->y();
    EXPECT_LT(midY, startY);
    EXPECT_GT(card->opacity(), 0.0);

    // After 1.1 s in all it has settled, fully opaque.
    test::advance(1.0);
    const int settledY = card->y();
    EXPECT_LT(settledY, midY);
    EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
    // Where the layout puts it without animation.
    stack()->setAnimationsEnabled(false);
    // Resizing to the same size lays the stack out again without animation; an unchanged y shows
    // the animation ended where the layout puts the card.
    stack()->resize(stack()->size());
    EXPECT_EQ(card->y(), settledY);
}

// A card over the lightest and the darkest a tile may put behind it (a white title, a light icon,
// the dark backdrop between tiles): what lies behind barely shows, and the message stands out at
// the contrast of body text whatever it is.
TEST(ToastLegibility, WhatLiesBehindACardBarelyShowsAndItsMessageStandsOutOverIt)
{
    struct Seen {
        QColor plate;
        QColor text;
    };
    // Builds a warning card 10 px into a backdrop of the given colour, then samples its plate and
    // the brightest pixel of its message.
    const auto cardOver = [](const QColor& behind) {
        QWidget backdrop;
        backdrop.resize(320, 100);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, behind);
        backdrop.setPalette(palette);
        backdrop.setAutoFillBackground(true);
        ToastItem item;
        item.type = ToastType::warning;
        item.message = QStringLiteral("Alt+Space is taken by another program.");
        item.duration = 4.0;
        auto* card = new ToastView(item, &backdrop);
        card->move(10, 10);
        const QImage picture = backdrop.grab().toImage();
        const QRect frame = card->geometry();
        Seen seen;
        // Inside the rim, beside the symbol, where nothing of the card's own is drawn.
        seen.plate = picture.pixelColor(frame.left() + 6, frame.center().y());
        // The message's brightest pixel: the core of a letter.
        const QRect text(frame.left() + int(ToastView::horizontalPadding + ToastView::iconSide + ToastView::spacing),
                         frame.top() + int(ToastView::verticalPadding), frame.width() / 2,
                         frame.height() - 2 * int(ToastView::verticalPadding));
        // Starts below any luminance, so the first pixel scanned becomes the first candidate.
        double brightest = -1;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (test::luminance(pixel) > brightest) {
                    brightest = test::luminance(pixel);
                    seen.text = pixel;
                }
            }
        }
        return seen;
    };
    const Seen overWhite = cardOver(Qt::white);
    const Seen overBlack = cardOver(Qt::black);
    // Plates over white and over black differ by a contrast under 1.5, so the backdrop barely
    // shows through.
    EXPECT_LT(test::contrast(overWhite.plate, overBlack.plate), 1.5)
        << "the card over white is " << overWhite.plate.name().toStdString() << ", over black "
        << overBlack.plate.name().toStdString();
    // Over either backdrop, the message keeps a contrast of at least 7 to its plate.
    for (const Seen& seen : {overWhite, overBlack}) {
        EXPECT_GE(test::contrast(seen.text, seen.plate), 7.0)
            << seen.text.name().toStdString() << " on " << seen.plate.name().toStdString();
    }
}

// Before, a word longer than a line overflowed it and was cut at the text's edge: the notice of a
// store file put aside showed "…kept as Ambrix.sqlite.replaced-2026121…", without its time. Now
// such a word breaks where it must, and the card is as high as the lines it then takes.
TEST(ToastWrapping, AWordLongerThanALineIsShownWhole)
{
    const QString name = QStringLiteral("Ambrix.sqlite.replaced-20261215-120000");
    ToastItem item;
    // The error type keeps a close button, which leaves the text its narrowest width.
    item.type = ToastType::error; // stays until closed, as the notice does: the narrowest text
    item.message = QStringLiteral("The arrangement could not be saved: the store file was replaced; what was put there "
                                  "is kept as ")
                   + name;
    const ToastView card(item);
    // The card takes the maximum width and a height equal to its size hint, the height of the
    // lines it needs.
    ASSERT_EQ(card.width(), int(ToastView::maximumWidth));
    ASSERT_EQ(card.size(), card.sizeHint());
    const QRectF text = card.textRect();
    // Precondition: the name alone is wider than a line, so it can only fit by breaking inside the
    // word.
    ASSERT_GT(QFontMetricsF(ToastView::messageFont()).horizontalAdvance(name), text.width())
        << "the name is longer than a line";

    QTextLayout layout;
    // layOutMessage fills the layout with the card's own line breaking, so the positions checked
    // are where the card draws the text.
    card.layOutMessage(layout);
    const int from = int(item.message.indexOf(name));
    // For each character of the name, its box runs from the leading to the trailing cursor x and
    // spans the full height of its line.
    for (int i = from; i < from + name.size(); ++i) {
        const QTextLine line = layout.lineForTextPosition(i);
        ASSERT_TRUE(line.isValid()) << i;
        const QRectF glyph(QPointF(line.cursorToX(i, QTextLine::Leading), line.y()),
                           QPointF(line.cursorToX(i, QTextLine::Trailing), line.y() + line.height()));
        // Every box must lie inside the text frame; a character clipped at the right edge or below
        // the last line fails here.
        EXPECT_TRUE(text.contains(glyph)) << "'" << name.at(i - from).toLatin1() << "' from " << glyph.left() << ","
                                          << glyph.top() << " to " << glyph.right() << "," << glyph.bottom()
                                          << " leaves the text's frame, which ends at " << text.right() << ","
                                          << text.bottom();
    }
}
