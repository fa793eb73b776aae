// The grid's geometry applied to the view: the screen of the window, the Dock setting and the grid
// size go through GridGeometry (y-up), and each frame is flipped once into Qt's coordinates here.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "app/LogManager.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "platform/ui/FlippedGeometry.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QWindow>

#include <cmath>
#include <limits>

namespace ambrix {

std::optional<platform::ScreenInfo> LaunchpadContentView::screenOfWindow(const QWidget* view)
{
    const QWidget* window = view->window();
    if (!window || !window->screen()) {
        return std::nullopt;
    }
    for (const platform::ScreenInfo& info : platform::Screens::current().screens()) {
        if (info.screen == window->screen()) {
            return info;
        }
    }
    // A screen the screen list does not know (a fake screen set): the panel covers it, so the
    // view's own bounds stand for it.
    platform::ScreenInfo own;
    own.frame = QRectF(QPointF(0, 0), QSizeF(view->size()));
    own.visibleFrame = own.frame;
    own.screen = window->screen();
    return own;
}

void LaunchpadContentView::updateGridLayout()
{
    const std::optional<platform::ScreenInfo> screen = screenLookup ? screenLookup(this) : screenOfWindow(this);
    if (!screen) {
        LogManager::shared().log(QStringLiteral("Layout failed: no available screen"), LogLevel::error);
        return;
    }
    if (drag_->isSessionActive()) {
        // The pages and the sheet hold the drag's working order until the drop has written it; a
        // rebuild now would put the carried tile back in its stored place. The layout runs once
        // the drag is over.
        gridLayoutAfterDrag_ = true;
        return;
    }
    gridLayoutAfterDrag_ = false;
    adoptBrowsingStyle();

    AppState& state = appState();
    GridGeometryInput input;
    input.screenFrame = screen->frame;
    input.visibleFrame = screen->visibleFrame;
    input.isHideDock = state.isHideDock();
    input.columnsPerPage = state.columnsPerPage();
    input.rowsPerPage = state.rowsPerPage();
    input.labelLineHeight = QFontMetricsF(LaunchpadConfig::labelFont()).height();
    input.viewSize = size();
    state_->geometry = GridGeometry::compute(input);

    const double h = height();
    searchView_->setGeometry(platform::toQtRect(state_->geometry.searchFrame, h).toRect());
    placard_->setFrame(platform::toQtRect(state_->geometry.statusFrame, h).toRect());
    placePageIndicator();

    layout().rebuild();
    layoutSubviews();
}

void LaunchpadContentView::runDeferredGridLayout()
{
    if (drag_->isSessionActive()) {
        return;
    }
    // The drag's cells stand in their rows' chunks by now.
    sheet_->endDrag();
    if (gridLayoutAfterDrag_) {
        updateGridLayout();
    }
}

void LaunchpadContentView::placePageIndicator()
{
    // The page dots: their bottom edge `indicatorBottom` above the view's bottom, centred on the
    // usable area; their width follows the page count up to the width of the grid's columns,
    // past which they show a window of the pages around the current one.
    const GridGeometry& g = state_->geometry;
    const double room = std::floor(g.columnSize.width() * g.columns);
    // A grid not laid out yet sets no bound.
    pageIndicatorView_->setAvailableWidth(room > 0 ? int(room) : std::numeric_limits<int>::max());
    const QSize dots = pageIndicatorView_->sizeHint();
    const QRectF yUp(width() / 2.0 + state_->geometry.indicatorCenterOffsetX - dots.width() / 2.0, state_->geometry.indicatorBottom,
                     dots.width(), GridGeometry::indicatorHeight);
    pageIndicatorView_->setGeometry(platform::toQtRect(yUp, height()).toRect());
}

QRectF LaunchpadContentView::cellFrameOnPage(int page, int index) const
{
    return state_->cellFrameOnPage(page, index);
}

QRectF LaunchpadContentView::scrollCellOrigin(int index) const
{
    return state_->scrollCellOrigin(index);
}

} // namespace ambrix
