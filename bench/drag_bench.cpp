// One frame of a tile drag on a full 7 × 5 page of a 1920 × 1080 grid: the candidate search and
// the meaning of the hovered spot, the arming (a new action every frame, so the hover task is
// cancelled and scheduled again), the edge zone and the preview following the pointer. The
// pointer alternates between a cell's left margin and the next cell's icon.
#include "app/AppState.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace ambrix;

void BM_DragLoopFrameFullPage(benchmark::State& state)
{
    platform::ManualClock clock;
    platform::Clock::install(&clock);
    AppState& appState = AppState::shared();
    appState.setColumnsPerPage(7);
    appState.setRowsPerPage(5);
    appState.setSortBy(SortByType::custom);
    appState.setBrowsingStyle(BrowsingStyleType::paged);

    QList<LaunchpadGroupPtr> groups;
    for (int i = 0; i < 70; ++i) {
        LaunchpadApp::Fields fields;
        fields.id = QStringLiteral("app-%1").arg(i);
        fields.name = QStringLiteral("App %1").arg(i);
        fields.url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/App %1.app").arg(i));
        groups.append(LaunchpadGroup::make({QStringLiteral("group-%1").arg(i), QString(),
                                            {LaunchpadApp::make(std::move(fields))}, i % 35, i / 35, false}));
    }
    {
        LaunchpadContentView view;
        view.screenLookup = [](const QWidget*) {
            platform::ScreenInfo screen;
            screen.frame = QRectF(0, 0, 1920, 1080);
            screen.visibleFrame = screen.frame;
            return std::optional<platform::ScreenInfo>(screen);
        };
        view.dragController().services.dockRect = [] { return std::nullopt; };
        view.resize(1920, 1080);
        view.updateGridLayout();
        view.applyDisplayUpdate(groups, 2, LaunchpadDisplayChangeKind::structure);

        LaunchpadGroupView* source = view.pageGroupViews().value(0).value(0);
        LaunchpadGroupView* left = view.pageGroupViews().value(0).value(20);
        LaunchpadGroupView* right = view.pageGroupViews().value(0).value(21);
        if (!source || !left || !right) {
            state.SkipWithError("no full page");
            platform::Clock::install(nullptr);
            return;
        }
        view.beginDragging(source, QPointF(10, 10));
        const QPointF spots[2] = {
            QPointF(left->mapTo(&view, QPoint(2, left->height() / 3))),
            QPointF(right->mapTo(&view, right->contentView()->geometry().center())),
        };
        int turn = 0;
        for (auto _ : state) {
            const QPointF p = spots[turn++ & 1];
            QMouseEvent move(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &move);
            view.dragController().trackDrag();
        }
        view.cancelInteractions();
    }
    platform::Clock::install(nullptr);
}
BENCHMARK(BM_DragLoopFrameFullPage)->Unit(benchmark::kMicrosecond);

} // namespace
