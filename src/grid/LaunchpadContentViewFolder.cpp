// The opened folder: its views, the panel's geometry and layout, the folder's cells, opening and
// closing, the refresh after a display update, the clicks beside and in the panel, and the rename
// through the floating title. The movements themselves are in LaunchpadContentViewFolderAnimation.
// Panel geometry is y-up (FolderPanelGeometry) and flipped once where a view is placed.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "catalog/LaunchpadDataManager.h"
#include "cells/LaunchpadFolderView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/FlippedView.h"
#include "grid/FolderAnimations.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace ambrix {

namespace Panel = FolderPanelGeometry;

namespace {

// Height of one line in the large title font, which the editor frame uses as its line height.
double largeTitleLineHeight()
{
    return QFontMetricsF(LaunchpadConfig::largeTitleFont()).height();
}

// Collects the folder's application ids in display order, the order the opened panel shows its
// cells in.
QStringList displayAppIds(const LaunchpadGroup& group)
{
    QStringList ids;
    for (const LaunchpadAppPtr& app : group.displayApps()) {
        ids.append(app->id());
    }
    return ids;
}

// Wraps one application in a group of its own, keyed by the application's id and its order and
// placed on the given page. Each cell of the opened folder shows such a group, so a cell can be
// matched to its application through the id of its first app.
LaunchpadGroupPtr singleAppGroup(const LaunchpadAppPtr& app, int page)
{
    return LaunchpadGroup::make({app->id(), QString(), {app}, app->order(), page, false});
}

} // namespace

// --- Views -----------------------------------------------------------------------------------------

void LaunchpadContentView::setupOpenedFolderViews()
{
    // Every callback below holds only this weak pointer, so a callback that fires after the
    // content view is gone does nothing.
    QPointer<LaunchpadContentView> weakSelf(this);

    // The backdrop is 20% black and starts transparent and hidden. Each layout stretches it over
    // the whole grid. A press on it that misses the panel closes the folder.
    openedFolderBackdropView_ = new OverlayView(this);
    openedFolderBackdropView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.2));
    openedFolderBackdropView_->setAlpha(0);
    openedFolderBackdropView_->hide();
    openedFolderBackdropView_->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->handleFolderBackdropMouseDown(event);
        }
    };

    // The clip view holds the panel. A press on it goes to the same handler as a press on the
    // scroll view.
    openedFolderClipView_ = new OpenedFolderClipView(this);
    openedFolderClipView_->setAlpha(0);
    openedFolderClipView_->hide();
    openedFolderClipView_->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->handleFolderPanelMouseDown(event);
        }
    };

    // The blur view uses the same radius formula as openedFolderPanelCornerRadius, so its corners
    // match the panel's.
    openedFolderBlurView_ = new OpenedFolderBlurView(openedFolderClipView_);
    openedFolderBlurView_->setCornerRadius(Panel::cornerRadius(geometry_.columnSize));

    // A click on the floating title starts the rename.
    openedFolderTitleLabel_ = new FolderFloatingTitleView(this);
    openedFolderTitleLabel_->setAlpha(0);
    openedFolderTitleLabel_->hide();
    openedFolderTitleLabel_->onClick = [weakSelf] {
        if (weakSelf) {
            weakSelf->beginFolderRename();
        }
    };

    // The font is set on both the view and its field, then updateGeometry runs so the editor's
    // size follows the large font from the start. Each text change resizes the editor, and the end
    // of editing reaches finishFolderRename with the committed flag.
    openedFolderTitleEditorView_ = new LaunchTextFieldView(this);
    openedFolderTitleEditorView_->setFont(LaunchpadConfig::largeTitleFont());
    openedFolderTitleEditorView_->titleField()->setFont(LaunchpadConfig::largeTitleFont());
    openedFolderTitleEditorView_->updateGeometry();
    openedFolderTitleEditorView_->hide();
    openedFolderTitleEditorView_->onEditingChanged = [weakSelf] {
        if (weakSelf) {
            weakSelf->folderTitleEditingChanged();
        }
    };
    openedFolderTitleEditorView_->onEditingFinished = [weakSelf](bool committed) {
        if (weakSelf) {
            weakSelf->finishFolderRename(committed);
        }
    };

    // The glass content view holds everything that scrolls. During a close animation it is hidden
    // while the proxies move, and the next layout shows it again.
    openedFolderGlassContentView_ = new QWidget(openedFolderBlurView_);
    openedFolderGlassContentView_->setAttribute(Qt::WA_TranslucentBackground);
    openedFolderGlassContentView_->setGeometry(openedFolderBlurView_->rect());

    // Both bars are off, and scrolling stays off until layoutOpenedFolderPanel enables it for a
    // folder with too many rows. Wheel input arrives through scrollOpenedFolder, which drives the
    // vertical scroll bar's value directly.
    openedFolderScrollView_ = new VerticalOnlyScrollView(openedFolderGlassContentView_);
    openedFolderScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    openedFolderScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    openedFolderScrollView_->setAllowsVerticalScrolling(false);
    openedFolderScrollView_->viewport()->setAutoFillBackground(false);
    openedFolderScrollView_->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->handleFolderPanelMouseDown(event);
        }
    };

    // The document view holds the cells, which documentCellFrame places in the document's own
    // top-left coordinates.
    openedFolderContentView_ = new FlippedView;
    openedFolderContentView_->setAttribute(Qt::WA_NoSystemBackground);
    openedFolderScrollView_->setDocumentView(openedFolderContentView_);
    // The scroll area fills its document with the palette's colour; the glass must show.
    openedFolderContentView_->setAutoFillBackground(false);
}

FolderAnimationProxyHostView* LaunchpadContentView::openedFolderProxyHost() const
{
    return openedFolderProxyHost_;
}

// Turns a y-up frame into Qt's y-down coordinates of the grid, using the grid's height. The result
// is then rounded outward to whole pixels.
void LaunchpadContentView::placeFolderView(QWidget* view, const QRectF& yUpFrame)
{
    view->setGeometry(platform::toQtRect(yUpFrame, height()).toAlignedRect());
}

// Only the top-left corner is mapped into the grid; the size is kept as it is. The rect is then
// flipped to y-up against the grid's height.
QRectF LaunchpadContentView::yUpFrameInGrid(const QWidget* view, const QRectF& rectInView) const
{
    const QPointF origin = view->mapTo(this, rectInView.topLeft());
    return platform::toYUpRect(QRectF(origin, rectInView.size()), height());
}

// Same as yUpFrameInGrid, but the rect starts in window coordinates, which is what the folder
// preview reports its frames in.
QRectF LaunchpadContentView::yUpFrameFromWindow(const QRectF& windowRect) const
{
    const QPointF origin = mapFrom(window(), windowRect.topLeft());
    return platform::toYUpRect(QRectF(origin, windowRect.size()), height());
}

// --- Geometry --------------------------------------------------------------------------------------

int LaunchpadContentView::openedFolderRowCount() const
{
    // With no folder open the panel is sized for a single row.
    if (!openedFolderGroupView_) {
        return 1;
    }
    return Panel::rowCount(static_cast<int>(openedFolderGroupView_->group()->apps().size()),
                           appState().columnsPerPage());
}

QRectF LaunchpadContentView::openedFolderPanelFrame() const
{
    // Computed again on every call from the safe frame, the cell size, the grid's dimensions and
    // the current row count. Adding or removing applications therefore changes the panel's height
    // at the next layout.
    return Panel::panelFrame(geometry_.safeFrame, geometry_.columnSize, appState().columnsPerPage(),
                             appState().rowsPerPage(), openedFolderRowCount());
}

double LaunchpadContentView::openedFolderPanelCornerRadius() const
{
    return Panel::cornerRadius(geometry_.columnSize);
}

QString LaunchpadContentView::folderDisplayTitle(const QString& title)
{
    return Panel::displayTitle(title);
}

QRectF LaunchpadContentView::folderTitleFrame(const QString& text, const QRectF& around) const
{
    const QFontMetricsF metrics(LaunchpadConfig::largeTitleFont());
    return Panel::titleFrame(metrics.horizontalAdvance(text), metrics.height(), around);
}

QRectF LaunchpadContentView::folderTitleEditorFrame(const QRectF& panelFrame) const
{
    // An empty title is measured as one space, so the editor keeps a position and a width when the
    // name is blank.
    const QString shown = openedFolderTitleLabel_->title();
    const QRectF title = folderTitleFrame(shown.isEmpty() ? QStringLiteral(" ") : shown, panelFrame);
    return Panel::titleEditorFrame(panelFrame, title, largeTitleLineHeight());
}

double LaunchpadContentView::openedFolderScrollOffset() const
{
    // The offset is the scroll bar's integer value, in pixels.
    return openedFolderScrollView_->verticalScrollBar()->value();
}

void LaunchpadContentView::setOpenedFolderScrollOffset(double offset)
{
    QScrollBar* bar = openedFolderScrollView_->verticalScrollBar();
    // Clamped to the bar's current range, then rounded. With a maximum of 240, an offset of 300.4
    // gives 240, -5 gives 0, and 12.6 gives 13.
    bar->setValue(static_cast<int>(std::lround(std::clamp(offset, 0.0, static_cast<double>(bar->maximum())))));
}

// --- Layout ----------------------------------------------------------------------------------------

void LaunchpadContentView::layoutOpenedFolderPanel(bool keepScrollOffset, const QRectF& p)
{
    const double w = p.width();
    const double h = p.height();
    if (openedFolderGlassContentView_->isHidden()) {
        // A closing took the cells away; they come back with the panel.
        openedFolderGlassContentView_->show();
    }
    // A relayout passes true and keeps the reader's scroll position. An opening passes false and
    // starts at the top.
    const double previous = keepScrollOffset ? openedFolderScrollOffset() : 0;
    openedFolderBackdropView_->setGeometry(rect());

    const double radius = openedFolderPanelCornerRadius();
    // The clip view sits at the panel's frame in the grid. The blur view fills it from its origin,
    // with the same corner radius.
    openedFolderClipView_->applyFrame(p, radius);
    openedFolderBlurView_->applyFrame(QRectF(0, 0, w, h), radius);
    openedFolderGlassContentView_->setGeometry(QRect(0, 0, qRound(w), qRound(h)));

    // The pad comes from the row height and is taken off both the top and the bottom. A 400-point
    // panel with a 20-point pad leaves a 360-point scroll area.
    const double rowHeight = geometry_.columnSize.height();
    const double pad = Panel::pad(rowHeight);
    const double scrollHeight = h - 2 * pad;
    // y-up (0, pad, W, S) inside the holder of height H.
    openedFolderScrollView_->setGeometry(platform::toQtRect(QRectF(0, pad, w, scrollHeight), h).toAlignedRect());
    // Works out from the row count the document height, the largest offset, whether scrolling is
    // allowed, and the offset to use starting from the previous one.
    const Panel::Scrolling scrolling = Panel::scrolling(openedFolderRowCount(), rowHeight, scrollHeight, previous);
    openedFolderContentView_->resize(qRound(w), qRound(scrolling.documentHeight));

    const int columns = appState().columnsPerPage();
    // Cells are placed by index, which is their display order. The item side is only set when it
    // differs from the grid's, and each cell is then marked to lay out its content again.
    for (qsizetype i = 0; i < openedFolderAppViews_.size(); ++i) {
        LaunchpadGroupView* cell = openedFolderAppViews_[i];
        if (cell->itemSide() != geometry_.itemSide) {
            cell->setItemSide(geometry_.itemSide);
        }
        cell->setGeometry(Panel::documentCellFrame(static_cast<int>(i), columns, geometry_.columnSize).toAlignedRect());
        cell->setNeedsLayout();
    }

    openedFolderScrollView_->setAllowsVerticalScrolling(scrolling.allowsScrolling);
    // The range is set here rather than left to the scroll area's own update, which waits for
    // the document's resize event and so for the panel to be shown.
    QScrollBar* bar = openedFolderScrollView_->verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::lround(scrolling.maxOffset)));
    // One page step is the visible height of the scroll area.
    bar->setPageStep(static_cast<int>(scrollHeight));
    // The value is set after the range, because the bar clamps its value to the range it has at
    // that moment.
    bar->setValue(static_cast<int>(std::lround(scrolling.offset)));
}

void LaunchpadContentView::layoutOpenedFolderTitle(const QRectF& p)
{
    if (!openedFolderGroupView_) {
        return;
    }
    // The label's text and frame are recomputed from the group's current name, so the frame
    // follows the width of the text.
    const QString text = folderDisplayTitle(openedFolderGroupView_->group()->displayTitle());
    openedFolderTitleLabel_->setTitle(text);
    openedFolderTitleLabel_->updateText();
    openedFolderTitleLabel_->setModelFrame(folderTitleFrame(text, p));
    const bool editing = openedFolderTitleEditorView_->isEditing();
    // While the name is being edited the editor stands in its place.
    openedFolderTitleLabel_->setVisible(!editing);
    // The editor follows the panel even when hidden, so it already sits in the right place when it
    // next shows.
    placeFolderView(openedFolderTitleEditorView_, folderTitleEditorFrame(p));
    // Text in the field is only replaced when no edit is running, so a relayout never overwrites
    // what is being typed.
    if (!editing) {
        openedFolderTitleEditorView_->titleField()->setStringValue(text);
        openedFolderTitleEditorView_->updateGeometry();
    }
}

void LaunchpadContentView::relayoutOpenedFolder()
{
    // Nothing exists yet before setupOpenedFolderViews has run.
    if (!openedFolderBackdropView_) {
        return;
    }
    openedFolderBackdropView_->setGeometry(rect());
    // While an opening or closing runs, the animation owns the frames, so no relayout is done.
    if (openedFolderGroupView_ && !openedFolderIsAnimating_) {
        runOpenedFolderRelayoutSequence();
    }
}

// Unlike relayoutOpenedFolder, this neither resizes the backdrop nor checks that the views exist.
void LaunchpadContentView::relayoutOpenedFolderPanel()
{
    if (openedFolderGroupView_ && !openedFolderIsAnimating_) {
        runOpenedFolderRelayoutSequence();
    }
}

// Cells are synced first so the layout places the current set. The panel and the title then share
// one frame. Last, the folder's tile in the grid is set transparent again, as openFolder left it,
// because the panel stands in for it.
void LaunchpadContentView::runOpenedFolderRelayoutSequence()
{
    syncOpenedFolderCells();
    const QRectF p = openedFolderPanelFrame();
    layoutOpenedFolderPanel(true, p);
    layoutOpenedFolderTitle(p);
    if (openedFolderGroupView_) {
        openedFolderGroupView_->setAlphaValue(0);
    }
}

// --- Cells -----------------------------------------------------------------------------------------

void LaunchpadContentView::syncOpenedFolderCells()
{
    if (!openedFolderGroupView_) {
        return;
    }
    if (draggingItem_ && openedFolderAppViews_.contains(draggingItem_->source)) {
        // A tile drag in the folder: its cells are the drag's working copy until the drop.
        return;
    }
    const LaunchpadGroupPtr& group = openedFolderGroupView_->group();
    // Holds the first application id of each cell. A cell with an empty group adds nothing.
    QStringList present;
    for (const LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
        if (!cell->group()->apps().isEmpty()) {
            present.append(cell->group()->apps().first()->id());
        }
    }
    // Compared in the order the cells show (the display order), so that a folder sorted by name
    // keeps its cells, their highlight and their jiggle across re-layouts.
    const QList<LaunchpadAppPtr> apps = group->displayApps();
    QStringList wanted;
    for (const LaunchpadAppPtr& app : apps) {
        wanted.append(app->id());
    }
    // For example, cells showing [a, b, c] against a folder now ordered [a, c, b] do not match,
    // and every cell is rebuilt.
    if (present == wanted) {
        // The same applications: each cell takes its application's current values (a rename or a
        // new icon); a cell whose content did not change does nothing.
        for (qsizetype i = 0; i < apps.size() && i < openedFolderAppViews_.size(); ++i) {
            // Cell i takes application i: the lists match one to one, so position alone pairs
            // them.
            openedFolderAppViews_[i]->applyGroup(singleAppGroup(apps[i], group->page()));
        }
        return;
    }
    // New cells start transparent, and since no animation runs here they are made visible at once.
    buildOpenedFolderCells(group);
    for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
        cell->setAlphaValue(1);
    }
}

void LaunchpadContentView::buildOpenedFolderCells(const LaunchpadGroupPtr& group)
{
    // The old cells go first, so the list only ever holds the current folder's cells.
    for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
        // Parked under the grid until the event loop deletes it: the cell may be inside one of
        // its own event handlers.
        cell->hide();
        cell->setParent(poolHolder_);
        cell->deleteLater();
    }
    openedFolderAppViews_.clear();
    // One cell per application, in display order. Drags from a cell report to this view. Each cell
    // copies the current uninstall mode and starts transparent.
    for (const LaunchpadAppPtr& app : group->displayApps()) {
        auto* cell = new LaunchpadGroupView(singleAppGroup(app, group->page()), openedFolderContentView_);
        if (cell->itemSide() != geometry_.itemSide) {
            cell->setItemSide(geometry_.itemSide);
        }
        cell->setDraggingDelegate(this);
        cell->setUninstallMode(isUninstallModeActive_);
        cell->setAlphaValue(0);
        cell->show();
        openedFolderAppViews_.append(cell);
    }
}

// --- Opening ---------------------------------------------------------------------------------------

void LaunchpadContentView::openFolder(LaunchpadGroupView* tile, IconPrimaryActionSource source)
{
    // Does nothing for a tile that is not a folder, while an animation runs, or while another
    // folder is open.
    if (!tile || !tile->group()->isFolder() || openedFolderIsAnimating_ || openedFolderGroupView_) {
        return;
    }
    endTextEditingByTakingFocus();
    openedFolderPrimaryActionSource_ = source;
    // The flag is raised before any change, so relayouts and closeFolder leave the folder alone
    // until the opening ends.
    openedFolderIsAnimating_ = true;
    if (isUninstallModeActive_) {
        tile->setUninstallMode(false);
    }
    openedFolderGroupView_ = tile;
    const LaunchpadGroupPtr group = tile->group();

    QHash<QString, QRectF> iconFrames;
    QRectF sourceFrame;
    qreal sourceRadius = 0;
    // With a folder preview, its icon frames and glass frame come from window coordinates and
    // become the starting frames. Without one, the tile's content rect is the start, with a corner
    // radius of 0.
    if (LaunchpadFolderView* folder = tile->folderView()) {
        const LaunchpadFolderView::PreviewFrames frames = folder->previewIconFrames();
        for (auto it = frames.iconFrames.cbegin(); it != frames.iconFrames.cend(); ++it) {
            iconFrames.insert(it.key(), yUpFrameFromWindow(it.value()));
        }
        sourceFrame = yUpFrameFromWindow(frames.glassFrame);
        sourceRadius = frames.cornerRadius;
    } else {
        QWidget* content = tile->contentView();
        sourceFrame = yUpFrameInGrid(content, QRectF(content->rect()));
    }
    // Kept so closeFolder can still animate back to them if the tile is gone.
    openedFolderSourcePreviewFrames_ = iconFrames;

    const QRectF p = openedFolderPanelFrame();
    const QString text = folderDisplayTitle(group->displayTitle());
    // The title is measured once with the same text, at both the tile and the panel.
    const QRectF sourceTitle = folderTitleFrame(text, sourceFrame);
    const QRectF targetTitle = folderTitleFrame(text, p);

    // The cells are built and laid out at the panel's final frame before anything moves, with the
    // scroll offset reset to 0.
    buildOpenedFolderCells(group);
    layoutOpenedFolderPanel(false, p);
    if (isUninstallModeActive_) {
        for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
            cell->setUninstallMode(false);
        }
    }

    // Back to front above everything else of the grid: backdrop, panel, proxies, title, editor.
    openedFolderBackdropView_->raise();
    openedFolderClipView_->raise();
    FolderAnimationProxyHostView* host = makeFolderProxyHost();
    openedFolderTitleLabel_->raise();
    openedFolderTitleEditorView_->raise();
    std::vector<FolderProxyItem> items = makeOpenProxyItems(group, iconFrames, sourceFrame, host);

    openedFolderBackdropView_->setGeometry(rect());
    openedFolderBackdropView_->show();
    openedFolderBackdropView_->setAlpha(0);

    // The clip starts at the tile's frame and radius, while the blur inside it already has the
    // panel's full size.
    openedFolderClipView_->applyFrame(sourceFrame, sourceRadius);
    openedFolderBlurView_->applyFrame(QRectF(0, 0, p.width(), p.height()), sourceRadius);
    openedFolderClipView_->show();
    openedFolderClipView_->setAlpha(1);

    openedFolderTitleLabel_->setTitle(text);
    openedFolderTitleLabel_->updateText();
    openedFolderTitleLabel_->setModelFrame(sourceTitle);
    openedFolderTitleLabel_->show();
    openedFolderTitleLabel_->setAlpha(1);

    animateFolderBase(true);
    tile->setAlphaValue(0);
    // Stored so the close can aim back at the tile's frame and title.
    openedFolderSourceFrame_ = OpenFolderSourceFrames{sourceFrame, sourceRadius, sourceTitle};

    // Each opening and closing takes a new generation. The completion runs finishFolderOpen only
    // if no later opening or closing has bumped it, and it passes the host only if the host still
    // exists.
    const int generation = ++openedFolderAnimationGeneration_;
    QPointer<LaunchpadContentView> weakSelf(this);
    QPointer<FolderAnimationProxyHostView> weakHost(host);
    // The animation starts while the scope is alive, and the lambda given to the scope is run when
    // it completes, under the generation check.
    platform::TransactionScope movement([weakSelf, weakHost, generation] {
        if (weakSelf && weakSelf->openedFolderAnimationGeneration_ == generation) {
            weakSelf->finishFolderOpen(weakHost);
        }
    });
    runFolderOpenAnimation(items, sourceFrame, sourceRadius, p, targetTitle);
}

// --- Closing ---------------------------------------------------------------------------------------

void LaunchpadContentView::closeFolder(bool animated, std::function<void()> completion)
{
    // A close asked for during an animation is dropped, and its completion is never called.
    if (openedFolderIsAnimating_) {
        return;
    }
    // A running edit ends and keeps its text before anything closes.
    if (LaunchTextFieldView::isAnyEditing()) {
        endTextEditingByTakingFocus();
    }
    setUninstallMode(false);
    LaunchpadGroupView* tile = openedFolderGroupView_;
    if (tile) {
        // The preview is refreshed with the folder's current display ids, so the icon frames read
        // below match what the folder now holds.
        tile->refreshFolderPreviewIfNeeded(displayAppIds(*tile->group()));
    }

    QHash<QString, QRectF> iconFrames;
    qreal radius = 0;
    if (tile) {
        // Laid out first so the preview frames reflect that refresh.
        tile->layoutIfNeeded();
        if (LaunchpadFolderView* folder = tile->folderView()) {
            const LaunchpadFolderView::PreviewFrames frames = folder->previewIconFrames();
            for (auto it = frames.iconFrames.cbegin(); it != frames.iconFrames.cend(); ++it) {
                iconFrames.insert(it.key(), yUpFrameFromWindow(it.value()));
            }
            radius = frames.cornerRadius;
        }
    } else {
        // Without a tile, the frames saved at the opening are used.
        iconFrames = openedFolderSourcePreviewFrames_;
        radius = openedFolderSourceFrame_.folderCornerRadius;
    }
    // The close aims at the folder frame and title saved at the opening, with the radius found
    // now.
    const OpenFolderSourceFrames target{openedFolderSourceFrame_.folderFrame, radius,
                                        openedFolderSourceFrame_.titleFrame};

    animateFolderBase(false);
    if (!animated) {
        // Bumping the generation cancels any pending open completion. Teardown and the completion
        // then run at once, before closeFolder returns.
        ++openedFolderAnimationGeneration_;
        finishFolderClose();
        if (completion) {
            completion();
        }
        return;
    }

    // An animated close blocks openings and relayouts until its completion runs.
    openedFolderIsAnimating_ = true;
    FolderAnimationProxyHostView* host = makeFolderProxyHost();
    std::vector<FolderProxyItem> items = makeCloseProxyItems(iconFrames, host);
    // The cells go at once; the proxies take their places.
    openedFolderGlassContentView_->hide();

    const int generation = ++openedFolderAnimationGeneration_;
    QPointer<LaunchpadContentView> weakSelf(this);
    QPointer<FolderAnimationProxyHostView> weakHost(host);
    // The completion is moved into the lambda and runs only after the teardown. Deleting a host
    // that is already gone deletes a null pointer and does nothing.
    platform::TransactionScope movement([weakSelf, weakHost, generation, completion = std::move(completion)] {
        if (!weakSelf || weakSelf->openedFolderAnimationGeneration_ != generation) {
            return;
        }
        delete weakHost.data();
        weakSelf->openedFolderIsAnimating_ = false;
        weakSelf->finishFolderClose();
        if (completion) {
            completion();
        }
    });
    runFolderCloseAnimation(items, target);
}

// Every opened-folder view ends hidden, transparent and with empty geometry. The cells are parked
// and deleted later, as in buildOpenedFolderCells, and the saved frames are cleared.
void LaunchpadContentView::tearDownOpenedFolderViews()
{
    openedFolderGlassContentView_->hide();
    openedFolderBackdropView_->setAlpha(0);
    openedFolderBackdropView_->hide();
    openedFolderClipView_->setAlpha(0);
    openedFolderClipView_->hide();
    openedFolderTitleLabel_->setAlpha(0);
    openedFolderTitleLabel_->hide();
    openedFolderTitleLabel_->setModelFrame(QRectF());
    openedFolderTitleEditorView_->hide();
    openedFolderTitleEditorView_->setGeometry(QRect());

    openedFolderScrollView_->setGeometry(QRect());
    openedFolderContentView_->resize(0, 0);
    openedFolderGlassContentView_->setGeometry(QRect());
    openedFolderBlurView_->applyFrame(QRectF(), openedFolderBlurView_->cornerRadius());
    openedFolderClipView_->applyFrame(QRectF(), openedFolderClipView_->cornerRadius());
    openedFolderScrollView_->verticalScrollBar()->setValue(0);

    for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
        cell->hide();
        cell->setParent(poolHolder_);
        cell->deleteLater();
    }
    openedFolderAppViews_.clear();
    openedFolderSourcePreviewFrames_.clear();
    openedFolderSourceFrame_ = OpenFolderSourceFrames{};
}

void LaunchpadContentView::finishFolderClose()
{
    // The views are torn down before the tile is made visible again.
    tearDownOpenedFolderViews();
    LaunchpadGroupView* tile = openedFolderGroupView_;
    if (tile) {
        tile->setAlphaValue(1);
    }
    // True only when the folder was opened from the keyboard. In that case the tile is selected
    // again; otherwise the selection is cleared.
    const bool byKeyboard = openedFolderPrimaryActionSource_ == IconPrimaryActionSource::keyboard;
    openedFolderPrimaryActionSource_.reset();
    if (byKeyboard) {
        selectGroupView(tile, false);
    } else {
        clearKeyboardSelection();
    }
    // Cleared after the selection, which still needs the tile.
    openedFolderGroupView_ = nullptr;
    if (isUninstallModeActive_) {
        // Uninstall mode came back while the panel shrank.
        for (LaunchpadGroupView* cell : allGroupViews()) {
            if (!cell->isUninstallMode()) {
                cell->setUninstallMode(true);
            }
        }
    }
}

// --- Display updates -------------------------------------------------------------------------------

void LaunchpadContentView::refreshOpenedFolder(const QList<LaunchpadGroupPtr>& groups)
{
    // The open folder is looked up by id in the new groups. If it is not among them, nothing
    // changes.
    if (!openedFolderGroupView_) {
        return;
    }
    const QString id = openedFolderGroupView_->group()->id();
    const auto found = std::find_if(groups.cbegin(), groups.cend(),
                                    [&id](const LaunchpadGroupPtr& group) { return group->id() == id; });
    if (found == groups.cend()) {
        return;
    }
    openedFolderGroupView_->applyGroup(*found);
    runOpenedFolderRelayoutSequence();
    if (isUninstallModeActive_) {
        // Each cell is switched off and then on, so even a cell already in uninstall mode goes
        // through the change again.
        for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
            cell->setUninstallMode(false);
            cell->setUninstallMode(true);
        }
    }
}

// --- Clicks ----------------------------------------------------------------------------------------

void LaunchpadContentView::endTextEditingByTakingFocus()
{
    setFocus(Qt::OtherFocusReason);
    // Without an active window the focus change is not delivered; the edit still ends, kept.
    if (LaunchTextFieldView* editor = LaunchTextFieldView::currentEditor(); editor && editor->isEditing()) {
        editor->endEditing(true);
    }
}

void LaunchpadContentView::handleFolderBackdropMouseDown(QMouseEvent* event)
{
    // While the name is edited, a click ends the edit, keeping the text, and leaves the folder
    // open.
    if (openedFolderTitleEditorView_->isEditing()) {
        endTextEditingByTakingFocus();
        return;
    }
    // The panel and the title are tested in y-up model frames, so the point is flipped first. The
    // editor's geometry is in Qt coordinates, so it is tested with the unflipped point.
    const QPointF point = mapFromGlobal(event->globalPosition());
    const QPointF yUp = platform::flippedPoint(point, height());
    const bool onPanel = (!openedFolderClipView_->isHidden() && openedFolderClipView_->modelFrame().contains(yUp))
                         || (!openedFolderTitleLabel_->isHidden() && openedFolderTitleLabel_->modelFrame().contains(yUp))
                         || (!openedFolderTitleEditorView_->isHidden()
                             && QRectF(openedFolderTitleEditorView_->geometry()).contains(point));
    if (!onPanel) {
        closeFolder(true);
    }
}

void LaunchpadContentView::handleFolderPanelMouseDown(QMouseEvent*)
{
    // While the name is edited, a click ends the edit, keeping the text.
    if (openedFolderTitleEditorView_->isEditing()) {
        endTextEditingByTakingFocus();
        return;
    }
    // A click that cancels some other edit leaves uninstall mode as it is. Otherwise the click
    // turns uninstall mode off.
    if (!LaunchTextFieldView::cancelCurrentEditing() && isUninstallModeActive_) {
        setUninstallMode(false);
    }
}

bool LaunchpadContentView::scrollOpenedFolder(QWheelEvent* event)
{
    // Returns false with no folder open, so the caller can handle the wheel itself.
    if (!openedFolderGroupView_) {
        return false;
    }
    // The event is accepted even when the folder cannot scroll, so the wheel never reaches the
    // grid behind an open folder.
    event->accept();
    if (!openedFolderScrollView_->allowsVerticalScrolling()) {
        return true;
    }
    // Precise devices move by their points; a wheel notch by three lines of 20 points.
    const double delta = !event->pixelDelta().isNull()
                             ? event->pixelDelta().y()
                             : event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * 20.0;
    // One notch reports an angle of 120 and becomes 120/120 × 3 × 20 = 60 points, so an offset of
    // 100 becomes 40. A positive delta moves toward the top.
    setOpenedFolderScrollOffset(openedFolderScrollOffset() - delta);
    return true;
}

// --- Rename ----------------------------------------------------------------------------------------

void LaunchpadContentView::beginFolderRename()
{
    // No rename starts during an animation or with no folder open.
    if (!openedFolderGroupView_ || openedFolderIsAnimating_) {
        return;
    }
    const QString text = folderDisplayTitle(openedFolderGroupView_->group()->displayTitle());
    LaunchTextFieldView* editor = openedFolderTitleEditorView_;
    editor->titleField()->setStringValue(text);
    editor->updateGeometry();
    // The editor takes the panel's current frame and stands above the label, which is hidden for
    // the length of the edit.
    placeFolderView(editor, folderTitleEditorFrame(openedFolderClipView_->modelFrame()));
    editor->show();
    editor->raise();
    openedFolderTitleLabel_->hide();
    editor->beginEditing();
}

void LaunchpadContentView::folderTitleEditingChanged()
{
    // The editor is resized as the text changes.
    openedFolderTitleEditorView_->updateGeometry();
    openedFolderTitleEditorView_->update();
}

void LaunchpadContentView::finishFolderRename(bool commit)
{
    // The name goes to both the group and the data manager. The data manager is the delegate's
    // when a delegate is set, and the shared one otherwise.
    if (commit && openedFolderGroupView_) {
        // Kept as typed, even empty: the folder then shows "Untitled".
        const QString name = openedFolderTitleEditorView_->titleField()->text();
        LaunchpadGroupView* tile = openedFolderGroupView_;
        const LaunchpadGroupPtr group = tile->group();
        group->setName(name);
        LaunchpadDataManager& data = delegate_ ? delegate_->dataManager() : LaunchpadDataManager::shared();
        data.renameGroup(group->id(), name);
        // Checked again after the rename calls. The tile is rebuilt, then set transparent again,
        // since it stays hidden while its folder is open.
        if (openedFolderGroupView_ == tile) {
            tile->rebuildContent();
            if (openedFolderGroupView_) {
                tile->setAlphaValue(0);
            }
        }
        runDeferredApplicationRescan();
    }
    // Whether committed or not, the editor hides and the title is laid out again from the group's
    // name at the panel's current frame.
    openedFolderTitleEditorView_->hide();
    layoutOpenedFolderTitle(openedFolderClipView_->modelFrame());
}

// --- For tile drags --------------------------------------------------------------------------------

bool LaunchpadContentView::isPointInOpenedFolderPanel(const QPointF& point) const
{
    // The point is in Qt grid coordinates and is flipped to test it against the panel's y-up
    // frame.
    return openedFolderGroupView_ && !openedFolderClipView_->isHidden()
           && openedFolderClipView_->modelFrame().contains(platform::flippedPoint(point, height()));
}

QRectF LaunchpadContentView::openedFolderCellFrameInGrid(int index) const
{
    const QRectF document = Panel::documentCellFrame(index, appState().columnsPerPage(), geometry_.columnSize);
    // Only the top-left corner is mapped, through the document's current position inside the
    // scroll view. The size is kept.
    return QRectF(openedFolderContentView_->mapTo(this, document.topLeft()), document.size());
}

LaunchpadGroupView* LaunchpadContentView::openedFolderCellAt(const QPointF& point) const
{
    if (!isPointInOpenedFolderPanel(point)) {
        return nullptr;
    }
    // Cells are searched in display order, and the first cell whose frame holds the point is
    // returned.
    for (qsizetype i = 0; i < openedFolderAppViews_.size(); ++i) {
        if (openedFolderCellFrameInGrid(static_cast<int>(i)).contains(point)) {
            return openedFolderAppViews_[i];
        }
    }
    return nullptr;
}

std::optional<int> LaunchpadContentView::openedFolderIndexAt(const QPointF& point) const
{
    if (!isPointInOpenedFolderPanel(point)) {
        return std::nullopt;
    }
    const QPointF local = openedFolderContentView_->mapFrom(this, point);
    // At least one column, so the clamp below never gets an upper bound under its lower one.
    const int columns = std::max(1, appState().columnsPerPage());
    const int column = std::clamp(static_cast<int>(std::floor(local.x() / geometry_.columnSize.width())), 0, columns - 1);
    const int row = std::max(0, static_cast<int>(std::floor(local.y() / geometry_.columnSize.height())));
    // With 5 columns of 100 × 120 points, the point (250, 130) is column 2, row 1, index 7. With
    // only 6 cells it gives 6, the slot after the last cell. Points past the right edge stay in
    // the last column, and points above the top are in row 0.
    return std::min(row * columns + column, static_cast<int>(openedFolderAppViews_.size()));
}

} // namespace ambrix
