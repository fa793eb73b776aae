// A quit that comes while a drop still settles, on a real grid driven by mouse events and the
// manual clock: the termination writes what the user dropped, as a hide does. The settle's own
// end, which writes it otherwise, never comes once the main loop has been left.
#include "StartupFakes.h"

#include "grid/ContentViewFixture.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QMouseEvent>

using namespace ambrix;
using namespace ambrix::test;

namespace {

constexpr double frame = 1.0 / 60.0;

class QuitDuringADropTest : public ContentViewFixture {
protected:
    QuitDuringADropTest() : manager(world.collaborators()), delegate(environment()) {}

    AppDelegate::Environment environment()
    {
        AppDelegate::Environment e;
        e.manager = [this]() -> LaunchpadManager& { return manager; };
        // What the launcher's finishInteractionsForQuit does to its grid.
        e.finishLauncherInteractions = [this] { view.cancelInteractions(); };
        e.state = &world.state;
        return e;
    }

    void TearDown() override
    {
        view.cancelInteractions();
        ContentViewFixture::TearDown();
    }

    LaunchpadGroupView* cell(const QString& id) const { return view.mountedGroupViews().value(id); }
    QRectF icon(const QString& id) const
    {
        LaunchpadGroupView* c = cell(id);
        const QRect tile = c->contentView()->geometry();
        return QRectF(c->mapTo(&view, tile.topLeft()), QSizeF(tile.size()));
    }
    QPointF over(const QString& id) const { return icon(id).center(); }
    // Beside the icon, in the cell's right margin: a place to drop, not a merge.
    QPointF rightOf(const QString& id) const
    {
        const QRectF cellFrame(cell(id)->mapTo(&view, QPoint(0, 0)), QSizeF(cell(id)->size()));
        return {(cellFrame.right() + icon(id).right()) / 2, icon(id).center().y()};
    }

    void send(QEvent::Type type, const QPointF& viewPoint, Qt::MouseButtons held)
    {
        const QPointF local = grabbed->mapFrom(&view, viewPoint.toPoint());
        QMouseEvent event(type, local, view.mapToGlobal(viewPoint),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(grabbed, &event);
    }
    void run(double seconds)
    {
        for (; seconds > 1e-9; seconds -= frame) {
            advance(std::min(seconds, frame));
        }
    }
    // Lifts the tile `id`, rests over `to` until the spot has armed, and releases there.
    void dropOn(const QString& id, const QPointF& to)
    {
        grabbed = cell(id);
        send(QEvent::MouseButtonPress, over(id), Qt::LeftButton);
        send(QEvent::MouseMove, over(id) + QPointF(6, 0), Qt::LeftButton);
        advance(frame);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        run(0.15);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        advance(frame);
    }

    StartupWorld world;
    LaunchpadManager manager;
    AppDelegate delegate;
    QPointer<LaunchpadGroupView> grabbed;
};

} // namespace

TEST_F(QuitDuringADropTest, TheTerminationWritesAMoveOrAMergeThatStillSettles)
{
    struct Case {
        const char* what;
        std::function<QPointF()> target;
        std::function<void()> expectWritten;
    };
    const Case cases[] = {
        {"a move after c", [this] { return rightOf("c"); },
         [this] {
             ASSERT_EQ(store.writeBacks.size(), 1u);
             EXPECT_EQ(store.writeBacks.back(), (QStringList{"b@0.0", "c@0.1", "a@0.2", "d@0.3"}));
         }},
        {"a merge onto b", [this] { return over("b"); },
         [this] {
             EXPECT_EQ(store.calls, (QStringList{"merge a>b"}));
             EXPECT_EQ(describe(data.allGroups()), (QStringList{"b@0.1[app-b,app-a]", "c@0.2", "d@0.3"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load({{"a", "b", "c", "d"}});
        store.writeBacks.clear();
        store.calls.clear();
        dropOn(QStringLiteral("a"), c.target());
        run(0.1); // inside the settle
        ASSERT_TRUE(view.dragController().isSessionActive()) << "the drop had already been written";
        ASSERT_TRUE(store.writeBacks.empty() && store.calls.isEmpty());

        delegate.applicationWillTerminate();
        c.expectWritten();
        EXPECT_FALSE(view.dragController().isSessionActive());
        // The settle's end, should the loop still turn, writes nothing twice.
        const auto writes = store.writeBacks.size();
        const auto calls = store.calls.size();
        run(1.0);
        EXPECT_EQ(store.writeBacks.size(), writes);
        EXPECT_EQ(store.calls.size(), calls);
    }
}
