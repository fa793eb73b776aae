#include "grid/DragTileLayout.h"

#include "app/AppState.h"
#include "catalog/PageCapacity.h"
#include "grid/FlippedView.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/OpenedFolderController.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace ambrix {

DragTileLayout::DragTileLayout(LaunchpadContentView& view) : view_(view) {}

void DragTileLayout::page(int page, std::function<void()> completion)
{
    if (page < 0 || page >= view_.pageGroupViews_.size()) {
        return;
    }
    const int capacity = pageCapacity(AppState::shared());
    QList<QWidget*> cells;
    QList<QRectF> targets;
    const QList<LaunchpadGroupView*>& list = view_.pageGroupViews_[page];
    for (qsizetype i = 0; i < list.size(); ++i) {
        list[i]->setHidden(i >= capacity);
        if (i < capacity) {
            cells.append(list[i]);
            targets.append(view_.pageCellOrigin(static_cast<int>(i)));
        }
    }
    reflow_.run(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

void DragTileLayout::sheet(std::function<void()> completion)
{
    QWidget* document = view_.sheetLayout().scrollArea()->widget();
    if (!document) {
        if (completion) {
            completion();
        }
        return;
    }
    document->resize(view_.width(), static_cast<int>(std::ceil(view_.sheetContentHeight())));
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (qsizetype i = 0; i < view_.scrollGroupViews_.size(); ++i) {
        cells.append(view_.scrollGroupViews_[i]);
        targets.append(view_.scrollCellOrigin(static_cast<int>(i)));
    }
    reflow_.run(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

double DragTileLayout::openedFolderContentHeight(int count) const
{
    const double visible = view_.folder_->scrollView()->viewport()->height();
    if (count <= 0) {
        return visible;
    }
    const int columns = view_.geometry_.columns;
    const double rows = std::ceil(static_cast<double>(count) / columns);
    return std::max(visible, rows * view_.geometry_.columnSize.height());
}

void DragTileLayout::openedFolder(const LaunchpadGroupView* dragged, std::function<void()> completion)
{
    const OpenedFolderController& folder = *view_.folder_;
    const int count = static_cast<int>(folder.appViews().size());
    const double width = folder.clipView()->modelFrame().width();
    folder.contentView()->resize(qRound(width), qRound(openedFolderContentHeight(count)));
    const int columns = view_.geometry_.columns;
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (int i = 0; i < count; ++i) {
        LaunchpadGroupView* cell = folder.appViews()[i];
        const QRectF target = FolderPanelGeometry::documentCellFrame(i, columns, view_.geometry_.columnSize);
        if (cell == dragged) {
            // The dragged tile is hidden under the preview; it takes its slot at once.
            reflow_.forget(cell);
            cell->setGeometry(target.toAlignedRect());
            continue;
        }
        cells.append(cell);
        targets.append(target);
    }
    const platform::TimingFunction timing =
        dragged ? platform::TimingFunction::easeOut() : platform::TimingFunction::easeInEaseOut();
    reflow_.run(cells, targets, timing, std::move(completion));
}

} // namespace ambrix
