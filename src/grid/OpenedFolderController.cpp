// The opened folder: its views, the panel's geometry and layout, the folder's cells, opening and
// closing, the refresh after a display update, the clicks beside and in the panel, and the rename
// through the floating title. The movements themselves are OpenedFolderAnimator's.
// Panel geometry is y-up (FolderPanelGeometry) and flipped once where a view is placed.
#include "grid/OpenedFolderController.h"

#include "app/LaunchpadConfig.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/ShownTitle.h"
#include "cells/LaunchpadFolderView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/FlippedView.h"
#include "grid/FolderAnimations.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadDragController.h"
#include "grid/PagedLayout.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/anim/Transaction.h"
#include "platform/dispatch/DispatchQueue.h"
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

// Height of one line in the large title font; titleEditorFrame passes it as the editor's line
// height.
double largeTitleLineHeight()
{
    return QFontMetricsF(LaunchpadConfig::largeTitleFont()).height();
}

// Ids of the folder's applications in display order; close hands them to the tile so its preview
// is refreshed before its frames are read.
QStringList displayAppIds(const LaunchpadGroup& group)
{
    QStringList ids;
    for (const LaunchpadAppPtr& app : group.displayApps()) {
        ids.append(app->id());
    }
    return ids;
}

// Wraps one application as a group of its own for a panel cell: the application's id and order, no
// title, and the folder's page, so every cell is built like a grid tile.
LaunchpadGroupPtr singleAppGroup(const LaunchpadAppPtr& app, int page)
{
    return LaunchpadGroup::make({app->id(), QString(), {app}, app->order(), page, false});
}

} // namespace

OpenedFolderController::OpenedFolderController(GridState& state, GridHost& host) : state_(state), host_(host)
{
    // Made in the next turn, while the launcher's first window waits before it shows: the first
    // folder then opens as fast as any other.
    QPointer<OpenedFolderController> weakSelf(this);
    // The weak pointer makes the queued call do nothing if the controller is gone by then; the
    // accessors also call ensureViews, so nothing depends on this call having run.
    platform::DispatchQueue::main().async([weakSelf] {
        if (weakSelf) {
            weakSelf->ensureViews();
        }
    });
}

OpenedFolderController::~OpenedFolderController() = default;

// The folder's cells live in the shared GridState list; this controller fills and empties it, so
// other readers always see the cells of the panel now open.
const QList<LaunchpadGroupView*>& OpenedFolderController::appViews() const
{
    return state_.folderCells;
}

// --- Views -----------------------------------------------------------------------------------------

void OpenedFolderController::ensureViews() const
{
    // backdropView_ is the first view setupViews makes, and setupViews makes all of them in one
    // go, so a non-null backdrop means every view exists.
    if (!backdropView_) {
        // The controller itself is never const; only its accessors are.
        const_cast<OpenedFolderController*>(this)->setupViews();
    }
}

OverlayView* OpenedFolderController::backdropView() const
{
    // Each accessor makes the views on first use, so callers never see null.
    ensureViews();
    return backdropView_;
}

OpenedFolderClipView* OpenedFolderController::clipView() const
{
    ensureViews();
    return clipView_;
}

OpenedFolderBlurView* OpenedFolderController::blurView() const
{
    ensureViews();
    return blurView_;
}

VerticalOnlyScrollView* OpenedFolderController::scrollView() const
{
    ensureViews();
    return scrollView_;
}

FlippedView* OpenedFolderController::contentView() const
{
    ensureViews();
    return contentView_;
}

FolderFloatingTitleView* OpenedFolderController::titleLabel() const
{
    ensureViews();
    return titleLabel_;
}

void OpenedFolderController::setupViews()
{
    // Every callback below captures this weak pointer and checks it, so a click that arrives after
    // the controller is deleted does nothing.
    QPointer<OpenedFolderController> weakSelf(this);

    // Backdrop, panel outline, floating title and editor are children of the grid widget; the
    // blur, glass, scroll area and document nest inside the panel outline in that order.
    backdropView_ = new OverlayView(&state_.widget);
    backdropView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.2));
    // Made after the grid's layouts may have run: it covers the bounds it has now.
    backdropView_->setGeometry(state_.widget.rect());
    // Starts transparent and hidden; open shows it and the animator fades it in.
    backdropView_->setAlpha(0);
    backdropView_->hide();
    backdropView_->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->handleBackdropMouseDown(event);
        }
    };

    clipView_ = new OpenedFolderClipView(&state_.widget);
    clipView_->setAlpha(0);
    clipView_->hide();
    clipView_->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->handlePanelMouseDown(event);
        }
    };

    // Same radius as panelCornerRadius, so the glass matches the outline before any layout.
    blurView_ = new OpenedFolderBlurView(clipView_);
    blurView_->setCornerRadius(Panel::cornerRadius(state_.geometry.columnSize));

    titleLabel_ = new FolderFloatingTitleView(&state_.widget);
    titleLabel_->setAlpha(0);
    titleLabel_->hide();
    titleLabel_->onClick = [weakSelf] {
        if (weakSelf) {
            weakSelf->beginRename();
        }
    };

    titleEditorView_ = new LaunchTextFieldView(&state_.widget);
    titleEditorView_->setObjectName(QStringLiteral("OpenedFolderTitleEditor"));
    // The font is set on both the view and its field so that the geometry measured by
    // updateGeometry matches the text shown.
    titleEditorView_->setFont(LaunchpadConfig::largeTitleFont());
    titleEditorView_->titleField()->setFont(LaunchpadConfig::largeTitleFont());
    titleEditorView_->updateGeometry();
    titleEditorView_->hide();
    titleEditorView_->onEditingChanged = [weakSelf] {
        if (weakSelf) {
            weakSelf->titleEditingChanged();
        }
    };
    titleEditorView_->onEditingFinished = [weakSelf](bool committed) {
        if (weakSelf) {
            weakSelf->finishRename(committed);
        }
    };

    // This layer holds all the cells: a closing hides it at once, and layoutPanel shows it again.
    glassContentView_ = new QWidget(blurView_);
    glassContentView_->setAttribute(Qt::WA_TranslucentBackground);
    glassContentView_->setGeometry(blurView_->rect());

    scrollView_ = new VerticalOnlyScrollView(glassContentView_);
    // No scroll bars: scroll() moves the vertical bar's value directly.
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling stays off until layoutPanel finds more rows than the visible height holds.
    scrollView_->setAllowsVerticalScrolling(false);
    scrollView_->viewport()->setAutoFillBackground(false);
    scrollView_->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->handlePanelMouseDown(event);
        }
    };

    contentView_ = new FlippedView;
    contentView_->setAttribute(Qt::WA_NoSystemBackground);
    scrollView_->setDocumentView(contentView_);
    // The scroll area fills its document with the palette's colour; the glass must show.
    contentView_->setAutoFillBackground(false);
}

void OpenedFolderController::placeView(QWidget* view, const QRectF& yUpFrame)
{
    // The y-up frame is flipped against the grid widget's height and rounded out to whole pixels.
    view->setGeometry(platform::toQtRect(yUpFrame, state_.widget.height()).toAlignedRect());
}

QRectF OpenedFolderController::yUpFrameInGrid(const QWidget* view, const QRectF& rectInView) const
{
    // Maps only the top-left corner into the grid and keeps the size, which holds while no
    // transform lies between the two widgets.
    const QPointF origin = view->mapTo(&state_.widget, rectInView.topLeft());
    return platform::toYUpRect(QRectF(origin, rectInView.size()), state_.widget.height());
}

QRectF OpenedFolderController::yUpFrameFromWindow(const QRectF& windowRect) const
{
    // The tile's preview frames arrive in window coordinates, so they are mapped from the window
    // rather than from a child view.
    const QPointF origin = state_.widget.mapFrom(state_.widget.window(), windowRect.topLeft());
    return platform::toYUpRect(QRectF(origin, windowRect.size()), state_.widget.height());
}

// --- Geometry --------------------------------------------------------------------------------------

int OpenedFolderController::rowCount() const
{
    if (!groupView_) {
        // With no folder open the panel is sized for one row, so panelFrame still gives a usable
        // frame.
        return 1;
    }
    return Panel::rowCount(static_cast<int>(groupView_->group()->apps().size()),
                           state_.geometry.columns);
}

QRectF OpenedFolderController::panelFrame() const
{
    // Depends on the grid's safe frame, column size, columns and rows and on the folder's row
    // count, so it changes with either the grid's geometry or the folder's application count.
    return Panel::panelFrame(state_.geometry.safeFrame, state_.geometry.columnSize, state_.geometry.columns,
                             state_.geometry.rows, rowCount());
}

double OpenedFolderController::panelCornerRadius() const
{
    return Panel::cornerRadius(state_.geometry.columnSize);
}

QString OpenedFolderController::displayTitle(const QString& title)
{
    return Panel::displayTitle(title);
}

QRectF OpenedFolderController::titleFrame(const QString& text, const QRectF& around) const
{
    // Measures the text in the large title font and lets the panel geometry place it against
    // `around`: the tile's frame at the start of an opening, the panel's frame otherwise.
    const QFontMetricsF metrics(LaunchpadConfig::largeTitleFont());
    return Panel::titleFrame(metrics.horizontalAdvance(text), metrics.height(), around);
}

QRectF OpenedFolderController::titleEditorFrame(const QRectF& panelFrame) const
{
    // Reads titleLabel_ without ensureViews: every caller runs with a folder open, so the views
    // exist. An empty title is measured as one space, so the editor's frame keeps a space's width.
    const QString shown = titleLabel_->title();
    const QRectF title = titleFrame(shown.isEmpty() ? QStringLiteral(" ") : shown, panelFrame);
    return Panel::titleEditorFrame(panelFrame, title, largeTitleLineHeight());
}

double OpenedFolderController::scrollOffset() const
{
    ensureViews();
    // The offset is the vertical bar's whole-number value.
    return scrollView_->verticalScrollBar()->value();
}

void OpenedFolderController::setScrollOffset(double offset)
{
    ensureViews();
    QScrollBar* bar = scrollView_->verticalScrollBar();
    // Clamped to the bar's range, then rounded: with a maximum of 240, an offset of 300.6 gives
    // 240, -5 gives 0 and 120.6 gives 121.
    bar->setValue(static_cast<int>(std::lround(std::clamp(offset, 0.0, static_cast<double>(bar->maximum())))));
}

// --- Layout ----------------------------------------------------------------------------------------

void OpenedFolderController::layoutPanel(bool keepScrollOffset, const QRectF& p)
{
    const double w = p.width();
    const double h = p.height();
    if (glassContentView_->isHidden()) {
        // A closing took the cells away; they come back with the panel.
        glassContentView_->show();
    }
    // Read before any geometry changes, since resizing the document can move the bar; an opening
    // passes false and starts at the top.
    const double previous = keepScrollOffset ? scrollOffset() : 0;
    backdropView_->setGeometry(state_.widget.rect());

    // The outline takes `p` in grid coordinates; the blur and glass fill it from its own origin at
    // the same size and radius.
    const double radius = panelCornerRadius();
    clipView_->applyFrame(p, radius);
    blurView_->applyFrame(QRectF(0, 0, w, h), radius);
    glassContentView_->setGeometry(QRect(0, 0, qRound(w), qRound(h)));

    const double rowHeight = state_.geometry.columnSize.height();
    const double pad = Panel::pad(rowHeight);
    // Padding sits above and below the scroll area: with h = 500 and pad = 20 the area is 460
    // high, and after the flip its top is again 20 below the panel's top.
    const double scrollHeight = h - 2 * pad;
    // y-up (0, pad, W, S) inside the holder of height H.
    scrollView_->setGeometry(platform::toQtRect(QRectF(0, pad, w, scrollHeight), h).toAlignedRect());
    // From the row count, row height, visible height and kept offset, the panel geometry gives the
    // document's height, whether it may scroll, the largest offset and the offset to restore.
    const Panel::Scrolling scrolling = Panel::scrolling(rowCount(), rowHeight, scrollHeight, previous);
    contentView_->resize(qRound(w), qRound(scrolling.documentHeight));

    const int columns = state_.geometry.columns;
    // A cell's frame comes from its index in the list, so the list's order, the display order
    // buildCells gives it, is the order on screen.
    for (qsizetype i = 0; i < state_.folderCells.size(); ++i) {
        LaunchpadGroupView* cell = state_.folderCells[i];
        // The item side is set only when it differs, so unchanged cells are not resized again.
        if (cell->itemSide() != state_.geometry.itemSide) {
            cell->setItemSide(state_.geometry.itemSide);
        }
        cell->setGeometry(Panel::documentCellFrame(static_cast<int>(i), columns, state_.geometry.columnSize).toAlignedRect());
        cell->setNeedsLayout();
    }

    scrollView_->setAllowsVerticalScrolling(scrolling.allowsScrolling);
    // The range is set here rather than left to the scroll area's own update, which waits for
    // the document's resize event and so for the panel to be shown.
    QScrollBar* bar = scrollView_->verticalScrollBar();
    // The range and value are set together after the range, so the restored offset is not clamped
    // against a range left over from an earlier layout.
    bar->setRange(0, static_cast<int>(std::lround(scrolling.maxOffset)));
    // One page is the visible height, cut to whole points.
    bar->setPageStep(static_cast<int>(scrollHeight));
    bar->setValue(static_cast<int>(std::lround(scrolling.offset)));
}

void OpenedFolderController::layoutTitle(const QRectF& p)
{
    if (!groupView_) {
        return;
    }
    // The label, the measured frame and the editor's text all use the same shortened display
    // title.
    const QString text = displayTitle(groupView_->group()->displayTitle());
    titleLabel_->setTitle(text);
    titleLabel_->updateText();
    titleLabel_->setModelFrame(titleFrame(text, p));
    const bool editing = titleEditorView_->isEditing();
    // While the name is being edited the editor stands in its place.
    titleLabel_->setVisible(!editing);
    placeView(titleEditorView_, titleEditorFrame(p));
    // Outside editing the field follows the current name, so the next rename starts from it;
    // during editing the typed text is left alone.
    if (!editing) {
        titleEditorView_->titleField()->setStringValue(text);
        titleEditorView_->updateGeometry();
    }
}

void OpenedFolderController::relayout()
{
    if (!backdropView_) {
        // Not made yet, so no folder is open: the backdrop takes the bounds when it is made.
        return;
    }
    backdropView_->setGeometry(state_.widget.rect());
    // During a movement only the backdrop follows the grid's bounds; the panel is re-laid when a
    // later relayout or refresh comes with no movement running.
    if (groupView_ && !isAnimating_) {
        runRelayoutSequence();
    }
}

void OpenedFolderController::runRelayoutSequence()
{
    // Cells first, so layoutPanel places the current set; the title after the panel, because its
    // frame is measured against the same panel frame `p`.
    syncCells();
    const QRectF p = panelFrame();
    layoutPanel(true, p);
    layoutTitle(p);
    if (groupView_) {
        // The folder's tile stays invisible while the panel stands in for it.
        groupView_->setAlphaValue(0);
    }
}

// --- Cells -----------------------------------------------------------------------------------------

void OpenedFolderController::syncCells()
{
    if (!groupView_) {
        return;
    }
    // While a drag that started from one of these cells is under way, the cells are left as they
    // are.
    const std::optional<LaunchpadDraggingItem>& dragged = host_.dragController().draggingItem();
    if (dragged && state_.folderCells.contains(dragged->source)) {
        // A tile drag in the folder: its cells are the drag's working copy until the drop.
        return;
    }
    const LaunchpadGroupPtr& group = groupView_->group();
    QStringList present;
    // One id per cell, from its single application; a cell with no application adds none, so the
    // lists then differ and everything is rebuilt.
    for (const LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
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
    // Example: cells for a and b against display apps a, b and c differ, so buildCells makes three
    // new cells; cells a, b against a, b only take the current values.
    if (present == wanted) {
        // The same applications: each cell takes its application's current values (a rename or a
        // new icon); a cell whose content did not change does nothing.
        for (qsizetype i = 0; i < apps.size() && i < state_.folderCells.size(); ++i) {
            state_.folderCells[i]->applyGroup(singleAppGroup(apps[i], group->page()));
        }
        return;
    }
    // buildCells leaves new cells transparent; the panel is already open here, so they are shown
    // at once.
    buildCells(group);
    for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
        cell->setAlphaValue(1);
    }
}

void OpenedFolderController::buildCells(const LaunchpadGroupPtr& group)
{
    // Old cells go the same way as in tearDownViews: hidden, moved under the pool's holder and
    // deleted later.
    for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
        // Parked under the grid until the event loop deletes it: the cell may be inside one of
        // its own event handlers.
        cell->hide();
        cell->setParent(state_.pool->holder());
        cell->deleteLater();
    }
    state_.folderCells.clear();
    for (const LaunchpadAppPtr& app : group->displayApps()) {
        // New cells live in the scrolling document and start transparent; during an opening the
        // proxies fly in their place and finishOpen shows them.
        auto* cell = new LaunchpadGroupView(singleAppGroup(app, group->page()), contentView_);
        if (cell->itemSide() != state_.geometry.itemSide) {
            cell->setItemSide(state_.geometry.itemSide);
        }
        cell->setDraggingDelegate(host_.draggingDelegate());
        // Each new cell starts in the host's uninstall mode; open switches it off for the movement
        // and finishOpen turns it back on.
        cell->setUninstallMode(host_.isUninstallMode());
        cell->setAlphaValue(0);
        cell->show();
        state_.folderCells.append(cell);
    }
}

// --- Opening ---------------------------------------------------------------------------------------

void OpenedFolderController::open(LaunchpadGroupView* tile, IconPrimaryActionSource source)
{
    // Nothing happens without a folder tile, during a movement or while a folder is already open.
    if (!tile || !tile->group()->isFolder() || isAnimating_ || groupView_) {
        return;
    }
    // A tile carried out of the folder is dropped among every page's cells.
    host_.pagedLayout().buildPendingPages();
    ensureViews();
    // A rename pending anywhere ends, kept, before the panel takes over.
    endTextEditingByTakingFocus();
    primaryActionSource_ = source;
    isAnimating_ = true;
    // The tile leaves uninstall mode while it opens; the host's mode itself is unchanged.
    if (host_.isUninstallMode()) {
        tile->setUninstallMode(false);
    }
    groupView_ = tile;
    const LaunchpadGroupPtr group = tile->group();

    QHash<QString, QRectF> iconFrames;
    QRectF sourceFrame;
    qreal sourceRadius = 0;
    // A tile with a folder view gives its preview frames, glass frame and corner radius; any other
    // tile gives its whole content view with radius 0 and no preview frames, so the proxies start
    // from the preview grid inside that frame.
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
    // Kept for a close that finds no tile to read frames from.
    sourcePreviewFrames_ = iconFrames;

    const QRectF p = panelFrame();
    const QString text = displayTitle(group->displayTitle());
    // The same text measured twice: placed against the tile for the start and against the panel
    // for the end of the title's flight.
    const QRectF sourceTitle = titleFrame(text, sourceFrame);
    const QRectF targetTitle = titleFrame(text, p);

    // The cells are built and laid out at the panel's final frame before the movement, still
    // transparent, while the proxies fly.
    buildCells(group);
    layoutPanel(false, p);
    if (host_.isUninstallMode()) {
        for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
            cell->setUninstallMode(false);
        }
    }

    // Back to front above everything else of the grid: backdrop, panel, proxies, title, editor.
    backdropView_->raise();
    clipView_->raise();
    // The proxy host is made between raising the panel and raising the title, which puts it
    // between them.
    FolderAnimationProxyHostView* host = animator_.makeProxyHost();
    titleLabel_->raise();
    titleEditorView_->raise();
    std::vector<FolderProxyItem> items = animator_.makeOpenProxyItems(group, iconFrames, sourceFrame, host);

    backdropView_->setGeometry(state_.widget.rect());
    backdropView_->show();
    backdropView_->setAlpha(0);

    // The outline starts at the tile's frame and radius; the blur already has the panel's full
    // size, with the tile's radius.
    clipView_->applyFrame(sourceFrame, sourceRadius);
    blurView_->applyFrame(QRectF(0, 0, p.width(), p.height()), sourceRadius);
    clipView_->show();
    clipView_->setAlpha(1);

    titleLabel_->setTitle(text);
    titleLabel_->updateText();
    titleLabel_->setModelFrame(sourceTitle);
    titleLabel_->show();
    titleLabel_->setAlpha(1);

    animator_.animateBase(true);
    // The tile hides once the panel starts from its frame.
    tile->setAlphaValue(0);
    // The frames the panel and title return to on closing.
    sourceFrame_ = OpenFolderSourceFrames{sourceFrame, sourceRadius, sourceTitle};

    // Every opening and closing bumps the generation; a completion whose generation is no longer
    // current does nothing.
    const int generation = ++animationGeneration_;
    QPointer<OpenedFolderController> weakSelf(this);
    QPointer<FolderAnimationProxyHostView> weakHost(host);
    // runOpen is called while this scope is alive, and the scope's completion finishes the opening
    // through weak pointers, so a deleted controller or host is skipped.
    platform::TransactionScope movement([weakSelf, weakHost, generation] {
        if (weakSelf && weakSelf->animationGeneration_ == generation) {
            weakSelf->finishOpen(weakHost);
        }
    });
    animator_.runOpen(items, sourceFrame, sourceRadius, p, targetTitle);
}

void OpenedFolderController::finishOpen(FolderAnimationProxyHostView* host)
{
    // The cells take over from the proxies.
    for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
        cell->setAlphaValue(1);
    }
    if (host_.isUninstallMode()) {
        for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
            // Off and then on, so every cell enters uninstall mode afresh.
            cell->setUninstallMode(false);
            cell->setUninstallMode(true);
        }
    }
    // The host pointer comes from a QPointer and may already be null; deleting null does nothing.
    delete host;
    isAnimating_ = false;
    if (primaryActionSource_ == IconPrimaryActionSource::keyboard) {
        // An opening from the keyboard selects the first cell, or nothing in an empty folder; a
        // pointer opening clears the keyboard selection.
        host_.selectGroupView(state_.folderCells.value(0, nullptr), false);
    } else {
        host_.clearKeyboardSelection();
    }
}


// --- Closing ---------------------------------------------------------------------------------------

void OpenedFolderController::close(bool animated, std::function<void()> completion)
{
    // A close during a movement is ignored, so an opening always runs to its end.
    if (isAnimating_) {
        return;
    }
    if (LaunchTextFieldView::isAnyEditing()) {
        endTextEditingByTakingFocus();
    }
    // Uninstall mode ends before the tile's preview is refreshed and measured.
    host_.setUninstallMode(false);
    LaunchpadGroupView* tile = groupView_;
    if (tile) {
        tile->refreshFolderPreviewIfNeeded(displayAppIds(*tile->group()));
    }

    QHash<QString, QRectF> iconFrames;
    qreal radius = 0;
    if (tile) {
        // The refreshed preview is laid out first, so the frames read below are where the previews
        // now are.
        tile->layoutIfNeeded();
        if (LaunchpadFolderView* folder = tile->folderView()) {
            const LaunchpadFolderView::PreviewFrames frames = folder->previewIconFrames();
            for (auto it = frames.iconFrames.cbegin(); it != frames.iconFrames.cend(); ++it) {
                iconFrames.insert(it.key(), yUpFrameFromWindow(it.value()));
            }
            radius = frames.cornerRadius;
        }
    } else {
        // No tile: the frames kept at the opening are used instead.
        iconFrames = sourcePreviewFrames_;
        radius = sourceFrame_.folderCornerRadius;
    }
    // The panel returns to the frame and title frame saved at the opening; only the corner radius
    // is read again.
    const OpenFolderSourceFrames target{sourceFrame_.folderFrame, radius,
                                        sourceFrame_.titleFrame};

    // The grid behind comes back in both the animated and the immediate close.
    animator_.animateBase(false);
    if (!animated) {
        // Bumping the generation makes any completion still pending from an earlier movement do
        // nothing.
        ++animationGeneration_;
        finishClose();
        if (completion) {
            completion();
        }
        return;
    }

    ensureViews();
    isAnimating_ = true;
    FolderAnimationProxyHostView* host = animator_.makeProxyHost();
    std::vector<FolderProxyItem> items = animator_.makeCloseProxyItems(iconFrames, host);
    // The cells go at once; the proxies take their places.
    glassContentView_->hide();

    const int generation = ++animationGeneration_;
    QPointer<OpenedFolderController> weakSelf(this);
    QPointer<FolderAnimationProxyHostView> weakHost(host);
    // The completion is moved into the closure and is called only when this closing's generation
    // is still current.
    platform::TransactionScope movement([weakSelf, weakHost, generation, completion = std::move(completion)] {
        if (!weakSelf || weakSelf->animationGeneration_ != generation) {
            return;
        }
        // The host pointer may already be null; deleting null does nothing.
        delete weakHost.data();
        weakSelf->isAnimating_ = false;
        weakSelf->finishClose();
        if (completion) {
            completion();
        }
    });
    animator_.runClose(items, target.folderFrame, target.folderCornerRadius, target.titleFrame);
}

void OpenedFolderController::tearDownViews()
{
    // Views not made yet are as a closed panel leaves them (a close with no folder ever opened).
    if (backdropView_) {
        // Each view returns to the state setupViews gives it: transparent, hidden and with an
        // empty frame; an empty frame keeps the current corner radius.
        glassContentView_->hide();
        backdropView_->setAlpha(0);
        backdropView_->hide();
        clipView_->setAlpha(0);
        clipView_->hide();
        titleLabel_->setAlpha(0);
        titleLabel_->hide();
        titleLabel_->setModelFrame(QRectF());
        titleEditorView_->hide();
        titleEditorView_->setGeometry(QRect());

        scrollView_->setGeometry(QRect());
        contentView_->resize(0, 0);
        glassContentView_->setGeometry(QRect());
        blurView_->applyFrame(QRectF(), blurView_->cornerRadius());
        clipView_->applyFrame(QRectF(), clipView_->cornerRadius());
        scrollView_->verticalScrollBar()->setValue(0);
    }

    // The cells are parked and deleted later, as in buildCells, because a cell may be inside one
    // of its own handlers.
    for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
        cell->hide();
        cell->setParent(state_.pool->holder());
        cell->deleteLater();
    }
    state_.folderCells.clear();
    sourcePreviewFrames_.clear();
    // Clearing the saved frames means a later close with no tile has nothing to fly back to.
    sourceFrame_ = OpenFolderSourceFrames{};
}

void OpenedFolderController::finishClose()
{
    tearDownViews();
    // The tile is shown again; a keyboard opening hands the selection back to it, any other clears
    // it.
    LaunchpadGroupView* tile = groupView_;
    if (tile) {
        tile->setAlphaValue(1);
    }
    const bool byKeyboard = primaryActionSource_ == IconPrimaryActionSource::keyboard;
    primaryActionSource_.reset();
    if (byKeyboard) {
        host_.selectGroupView(tile, false);
    } else {
        host_.clearKeyboardSelection();
    }
    // groupView_ is cleared only after the selection, so every step above still sees the folder as
    // open.
    groupView_ = nullptr;
    if (host_.isUninstallMode()) {
        // Uninstall mode came back while the panel shrank.
        for (LaunchpadGroupView* cell : state_.allCells()) {
            if (!cell->isUninstallMode()) {
                cell->setUninstallMode(true);
            }
        }
    }
}

// --- Display updates -------------------------------------------------------------------------------

void OpenedFolderController::refresh(const QList<LaunchpadGroupPtr>& groups)
{
    if (!groupView_) {
        return;
    }
    // Only the open folder's group is looked for by id; if it is not among `groups`, the panel
    // stays as it is.
    const QString id = groupView_->group()->id();
    const auto found = std::find_if(groups.cbegin(), groups.cend(),
                                    [&id](const LaunchpadGroupPtr& group) { return group->id() == id; });
    if (found == groups.cend()) {
        return;
    }
    // The tile takes the new group, then the cells, panel and title follow it; cells in uninstall
    // mode re-enter it as in finishOpen.
    groupView_->applyGroup(*found);
    runRelayoutSequence();
    if (host_.isUninstallMode()) {
        for (LaunchpadGroupView* cell : std::as_const(state_.folderCells)) {
            cell->setUninstallMode(false);
            cell->setUninstallMode(true);
        }
    }
}

// --- Clicks ----------------------------------------------------------------------------------------

void OpenedFolderController::endTextEditingByTakingFocus()
{
    // Moving focus to the grid widget ends any text field's editing by focus loss.
    state_.widget.setFocus(Qt::OtherFocusReason);
    // Without an active window the focus change is not delivered; the edit still ends, kept.
    if (LaunchTextFieldView* editor = LaunchTextFieldView::currentEditor(); editor && editor->isEditing()) {
        editor->endEditing(true);
    }
}

void OpenedFolderController::handleBackdropMouseDown(QMouseEvent* event)
{
    if (titleEditorView_->isEditing()) {
        endTextEditingByTakingFocus();
        return;
    }
    // The click is mapped into grid coordinates and flipped to y-up for the outline and title
    // model frames; the editor is compared in Qt coordinates with its widget geometry.
    const QPointF point = state_.widget.mapFromGlobal(event->globalPosition());
    const QPointF yUp = platform::flippedPoint(point, state_.widget.height());
    const bool onPanel = (!clipView_->isHidden() && clipView_->modelFrame().contains(yUp))
                         || (!titleLabel_->isHidden() && titleLabel_->modelFrame().contains(yUp))
                         || (!titleEditorView_->isHidden()
                             && QRectF(titleEditorView_->geometry()).contains(point));
    // Only a click outside the panel, the title and the editor closes the folder, with a movement.
    if (!onPanel) {
        close(true);
    }
}

void OpenedFolderController::handlePanelMouseDown(QMouseEvent*)
{
    // A click in the panel first ends a rename; otherwise, if no edit was there to cancel, it ends
    // uninstall mode.
    if (titleEditorView_->isEditing()) {
        endTextEditingByTakingFocus();
        return;
    }
    if (!LaunchTextFieldView::cancelCurrentEditing() && host_.isUninstallMode()) {
        host_.setUninstallMode(false);
    }
}

bool OpenedFolderController::scroll(QWheelEvent* event)
{
    // With no folder open the event is left to the grid; once a folder is open it is always taken,
    // so the grid behind never scrolls.
    if (!groupView_) {
        return false;
    }
    event->accept();
    if (!scrollView_->allowsVerticalScrolling()) {
        return true;
    }
    // Precise devices move by their points; a wheel notch by three lines of 20 points.
    const double delta = !event->pixelDelta().isNull()
                             ? event->pixelDelta().y()
                             : event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * 20.0;
    setScrollOffset(scrollOffset() - delta);
    return true;
}

// --- Rename ----------------------------------------------------------------------------------------

void OpenedFolderController::beginRename()
{
    // No rename with no folder open or during a movement.
    if (!groupView_ || isAnimating_) {
        return;
    }
    const QString text = displayTitle(groupView_->group()->displayTitle());
    LaunchTextFieldView* editor = titleEditorView_;
    editor->titleField()->setStringValue(text);
    editor->updateGeometry();
    // The editor is placed against the panel's current frame and stands above the hidden label.
    placeView(editor, titleEditorFrame(clipView_->modelFrame()));
    editor->show();
    editor->raise();
    titleLabel_->hide();
    editor->beginEditing();
}

void OpenedFolderController::titleEditingChanged()
{
    titleEditorView_->updateGeometry();
    titleEditorView_->update();
}

void OpenedFolderController::finishRename(bool commit)
{
    // A cancelled edit, or one ending after the folder closed, renames nothing.
    if (commit && groupView_) {
        // Kept as typed, even empty: the folder then shows "Untitled".
        LaunchpadGroupView* tile = groupView_;
        // A name too long to show whole was given to the field cut: committed untouched, the
        // whole of it is kept.
        const QString name = committedTitle(titleEditorView_->titleField()->text(), tile->group()->name());
        // The catalogue renames its cell and publishes at once; the update names the tile.
        LaunchpadDataManager& data = host_.delegate() ? host_.delegate()->dataManager() : LaunchpadDataManager::shared();
        data.renameGroup(tile->group()->id(), name);
        // Renaming can refresh the grid at once; the tile is rebuilt only if it is still the open
        // folder's, and hidden again only while a folder is open.
        if (groupView_ == tile) {
            tile->rebuildContent();
            if (groupView_) {
                tile->setAlphaValue(0);
            }
        }
        host_.runDeferredApplicationRescan();
    }
    // Whether kept or cancelled, the editor goes and layoutTitle shows the label again with the
    // current name.
    titleEditorView_->hide();
    layoutTitle(clipView_->modelFrame());
}

} // namespace ambrix
