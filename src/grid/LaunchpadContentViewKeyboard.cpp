// The keyboard: type-to-search, the Ctrl shortcuts (Command's place on Linux), the arrow keys'
// selection across pages and in the sheet, Return, the Escape chain and the uninstall mode shown
// while Alt (Option's place) is held.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/FlippedView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <cmath>

namespace ambrix {

namespace {

// The modifier keys, whose presses and releases change the modifiers rather than type.
bool isModifierKey(int key)
{
    // Caps Lock and the Super and Hyper keys count as modifiers here too, so their presses reach
    // handleFlagsChanged and never start a type-to-search.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

// Only the four arrow keys map to a direction; every other key gives nullopt, which is how
// shouldStartTypeToSearch and handleKeyDown tell arrows from other keys.
std::optional<SelectionDirection> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Left: return SelectionDirection::left;
    case Qt::Key_Right: return SelectionDirection::right;
    case Qt::Key_Down: return SelectionDirection::down;
    case Qt::Key_Up: return SelectionDirection::up;
    default: return std::nullopt;
    }
}

} // namespace

// Returning true consumes the event. Key events go to handleFlagsChanged or handleKeyDown; mouse
// releases on the scroll-mode view are passed on to this view's own handler and are never
// consumed.
bool LaunchpadContentView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // A key passes the application filter once for each widget it is offered to; only its
        // first delivery, to the focus widget (or the window without one), counts.
        if (!watched->isWidgetType() || !shouldHandleKeyEvent(watched)) {
            return false;
        }
        QWidget* focus = QApplication::focusWidget();
        // With a focus widget only the delivery to it counts; without one only the delivery to a
        // top-level window counts, so each key is handled once.
        if (focus ? watched != focus : !static_cast<QWidget*>(watched)->isWindow()) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key())) {
            if (!key->isAutoRepeat()) {
                // For Alt itself, a press means held and a release means let go; for any other
                // modifier key, the Alt flag among the event's modifiers decides. Auto-repeats are
                // skipped so a held key reports only once.
                const bool optionHeld = key->key() == Qt::Key_Alt ? type == QEvent::KeyPress
                                                                  : key->modifiers().testFlag(Qt::AltModifier);
                handleFlagsChanged(optionHeld);
            }
            // Modifier keys are never consumed, so the widget they were offered to still receives
            // them.
            return false;
        }
        // Releases of ordinary keys always pass through; a press is consumed only when
        // handleKeyDown reports it handled.
        return type == QEvent::KeyPress && handleKeyDown(key);
    }
    if (watched == scrollModeView_ && type == QEvent::MouseButtonRelease) {
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
    }
    return false;
}

// Keys count only while this view is shown in the active window, the key's widget lies in that
// same window, and no modal widget is open.
bool LaunchpadContentView::shouldHandleKeyEvent(QObject* target) const
{
    QWidget* window = this->window();
    auto* widget = static_cast<QWidget*>(target);
    return window && isVisible() && QApplication::activeWindow() == window && widget->window() == window
           && !QApplication::activeModalWidget();
}

// The search field must be shown. No drag, text editing or focused field may be in progress, no
// Ctrl, Alt or Meta may be held, and the key must not be an arrow.
bool LaunchpadContentView::shouldStartTypeToSearch(QKeyEvent* event) const
{
    LaunchpadTextField* field = searchView_->inputField();
    if (!searchView_->window() || searchView_->isHidden() || field->isHidden()) {
        return false;
    }
    if (isTileDragging() || LaunchTextFieldView::isAnyEditing() || field->hasFocus()) {
        return false;
    }
    const Qt::KeyboardModifiers blocked = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->modifiers() & blocked) {
        return false;
    }
    if (arrowDirection(event->key())) {
        return false;
    }
    const QString text = event->text();
    // The text must be one UTF-16 unit, or two when the first is a high surrogate (one character
    // outside the BMP, such as an emoji); any other length is refused.
    if (text.size() != 1 && !(text.size() == 2 && text[0].isHighSurrogate())) {
        return false;
    }
    // Control characters such as those Tab, Backspace or Escape produce do not start a search.
    return !text[0].isNull() && text[0].category() != QChar::Other_Control;
}

// Any key press first ends an uninstall mode that Alt started. The key is then tried as
// type-to-search, a Ctrl shortcut, Return, Escape and an arrow, in that order.
bool LaunchpadContentView::handleKeyDown(QKeyEvent* event)
{
    if (isOptionUninstallModeActive_) {
        isOptionUninstallModeActive_ = false;
        setUninstallMode(false);
    }
    if (LaunchTextFieldView::isAnyEditing()) {
        return false;
    }
    if (shouldStartTypeToSearch(event)) {
        LaunchpadTextField* field = searchView_->inputField();
        // The field takes focus before the key is replayed into it, so the first typed character
        // lands in the field rather than being lost.
        if (!window() || !field->becomeFirstResponder()) {
            return false;
        }
        return field->interpretKeyEvent(event);
    }
    const int key = event->key();
    // With Ctrl held only these shortcuts are handled, and any other Ctrl combination is left
    // unconsumed. Ctrl+Left and Ctrl+Right turn pages rather than move the selection.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Q: handleQuit(); return true;
        case Qt::Key_Comma: openPreferences(); return true;
        case Qt::Key_Escape: runEscapeChain(); return true;
        case Qt::Key_Left: previousPage(); return true;
        case Qt::Key_Right: nextPage(); return true;
        default: return false;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return activateSelection();
    }
    if (key == Qt::Key_Escape) {
        runEscapeChain();
        return true;
    }
    if (const auto direction = arrowDirection(key)) {
        return moveSelection(*direction);
    }
    return false;
}

// isOptionUninstallModeActive_ marks an uninstall mode entered by holding Alt. Releasing Alt ends
// only that mode, never one entered some other way, and Alt starts nothing while uninstall mode, a
// drag or text editing is already on.
void LaunchpadContentView::handleFlagsChanged(bool optionHeld)
{
    if (optionHeld) {
        if (!isUninstallModeActive_ && !isTileDragging() && !LaunchTextFieldView::isAnyEditing()) {
            isOptionUninstallModeActive_ = true;
            enterUninstallMode();
        }
        return;
    }
    if (isOptionUninstallModeActive_) {
        isOptionUninstallModeActive_ = false;
        setUninstallMode(false);
    }
}

// Each press undoes one thing, in order: drag, folder, uninstall mode, search, selection, then
// preferences or the launcher itself. For example, with search text and a selected cell, the first
// Escape clears the search, the second the selection, and the third dismisses the launcher.
void LaunchpadContentView::runEscapeChain()
{
    if (isTileDragging()) {
        // A drag takes Escape first; nothing else in the chain runs during it.
        endDragging(false);
        return;
    }
    if (folder_->groupView()) {
        // In a folder, Escape ends uninstall mode first and closes the folder on the next press.
        if (isUninstallModeActive_) {
            setUninstallMode(false);
        } else {
            folder_->close(true);
        }
        return;
    }
    if (isUninstallModeActive_) {
        setUninstallMode(false);
        return;
    }
    if (searchView_->clearSearch()) {
        return;
    }
    if (!activeIconView_ && activeGroupId_.isEmpty()) {
        // Either command may be unset, so each is checked before it is called; open preferences
        // close before the launcher is dismissed.
        if (commands.isPreferencesVisible && commands.isPreferencesVisible()) {
            if (commands.closePreferences) {
                commands.closePreferences();
            }
        } else {
            dismissLauncher();
        }
        return;
    }
    clearKeyboardSelection();
}

// --- Selection -------------------------------------------------------------------------------------

QList<LaunchpadGroupView*> LaunchpadContentView::navigableGroupViews() const
{
    // An open folder's tiles take precedence. Paged mode navigates only the current page, and
    // value() gives an empty list when currentPage_ is out of range.
    if (folder_->groupView()) {
        return folder_->appViews();
    }
    if (appState().browsingStyle() == BrowsingStyleType::paged) {
        return pageGroupViews_.value(currentPage_);
    }
    return scrollGroupViews_;
}

namespace {

// There are three fallbacks: the active view itself, then a cell whose group has the remembered id
// (a different view showing the same group), then any highlighted cell. With none of these, the
// result is nullopt.
std::optional<int> currentSelectionIndex(const QList<LaunchpadGroupView*>& cells, const LaunchpadGroupView* active,
                                         const QString& activeGroupId)
{
    if (active) {
        // QList::indexOf takes the list's non-const element type, hence the cast; the cell is not
        // modified.
        const qsizetype index = cells.indexOf(const_cast<LaunchpadGroupView*>(active));
        if (index >= 0) {
            return static_cast<int>(index);
        }
    }
    if (!activeGroupId.isEmpty()) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (cells[i]->group()->id() == activeGroupId) {
                return static_cast<int>(i);
            }
        }
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells[i]->isHighlight()) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace

// Runs over every group view, not just the navigable ones, so no stale highlight remains on
// another page or outside the folder.
void LaunchpadContentView::clearHighlights(LaunchpadGroupView* except)
{
    for (LaunchpadGroupView* cell : allGroupViews()) {
        if (cell != except && cell->isHighlight()) {
            cell->setHighlight(false);
        }
    }
}

// A null cell clears both the pointer and the id, leaving nothing selected.
void LaunchpadContentView::selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible)
{
    clearHighlights(cell);
    if (!cell) {
        activeIconView_ = nullptr;
        activeGroupId_.clear();
        return;
    }
    cell->setHighlight(true);
    activeIconView_ = cell;
    activeGroupId_ = cell->group()->id();
    if (scrollToVisible) {
        scrollSelectionIntoView(cell);
    }
}

// The offset moves by the least amount. For example, with offset 0, viewport 600 and a cell at top
// 580 with height 100, bottom()+1 is 680 > 600, so the offset becomes 80.
void LaunchpadContentView::scrollSelectionIntoView(LaunchpadGroupView* cell)
{
    if (folder_->appViews().contains(cell)) {
        const QRect frame = cell->geometry();
        const double y = folder_->scrollOffset();
        const double visible = folder_->scrollView()->viewport()->height();
        if (frame.top() < y) {
            folder_->setScrollOffset(frame.top());
        } else if (frame.bottom() + 1 > y + visible) {
            folder_->setScrollOffset(frame.bottom() + 1 - visible);
        }
        return;
    }
    // Cells on a page are never scrolled to; only the folder and the scroll-mode sheet move.
    if (!scrollGroupViews_.contains(cell)) {
        return;
    }
    const QRect frame = cell->geometry();
    const double y = scrollOffset();
    const double visible = height();
    if (frame.top() < y) {
        restoreScrollOffset(frame.top());
    } else if (frame.bottom() + 1 > y + visible) {
        restoreScrollOffset(frame.bottom() + 1 - visible);
    }
}

// With search text the first result is selected. Otherwise the earlier selection is kept if still
// navigable, found by view and then by group id; failing both, the selection is cleared.
void LaunchpadContentView::restoreSelection()
{
    const QList<LaunchpadGroupView*> cells = navigableGroupViews();
    if (cells.isEmpty()) {
        clearKeyboardSelection();
        return;
    }
    if (hasSearchText()) {
        selectGroupView(cells.first(), false);
        return;
    }
    if (activeIconView_ && cells.contains(activeIconView_.data())) {
        selectGroupView(activeIconView_, false);
        return;
    }
    if (!activeGroupId_.isEmpty()) {
        for (LaunchpadGroupView* cell : cells) {
            if (cell->group()->id() == activeGroupId_) {
                selectGroupView(cell, false);
                return;
            }
        }
    }
    clearKeyboardSelection();
}

bool LaunchpadContentView::moveSelection(SelectionDirection direction)
{
    if (LaunchTextFieldView::isAnyEditing() || displayGroups_.isEmpty()) {
        return false;
    }
    const QList<LaunchpadGroupView*> cells = navigableGroupViews();
    if (cells.isEmpty()) {
        return false;
    }
    const std::optional<int> index = currentSelectionIndex(cells, activeIconView_, activeGroupId_);
    // With no selection, the first arrow press only selects the first cell.
    if (!index) {
        selectGroupView(cells.first(), true);
        return true;
    }
    const int n = static_cast<int>(cells.size());
    const int columns = geometry_.columns;
    if (const std::optional<int> next = SelectionRules::step(*index, n, columns, direction)) {
        selectGroupView(cells[*next], true);
        return true;
    }
    // When the step leaves the cells, the folder and scroll mode scroll one row instead. Paged
    // mode crosses to the neighbouring page only if the index lies on that page's edge in this
    // direction.
    if (folder_->groupView() || appState().browsingStyle() == BrowsingStyleType::scroll) {
        return scrollByOneRow(direction);
    }
    if (!SelectionRules::isAtPageEdge(*index, n, columns, direction)) {
        return false;
    }
    return moveAcrossPageEdge(*index, direction);
}

// Left and up scroll back one row, right and down forward. The target is clamped to [0, content −
// visible]. For example, with a 120-point row at offset 50, going up gives max(−70, 0) = 0. A move
// of half a point or less counts as none, so the key stays unconsumed.
bool LaunchpadContentView::scrollByOneRow(SelectionDirection direction)
{
    const double row = geometry_.columnSize.height();
    const double step =
        direction == SelectionDirection::left || direction == SelectionDirection::up ? -row : row;
    if (folder_->groupView()) {
        const double y = folder_->scrollOffset();
        const double content = folder_->contentView()->height();
        const double visible = folder_->scrollView()->viewport()->height();
        const double target = std::min(std::max(y + step, 0.0), std::max(content - visible, 0.0));
        if (std::abs(target - y) <= 0.5) {
            return false;
        }
        folder_->setScrollOffset(target);
        return true;
    }
    const double y = scrollOffset();
    const double target = std::min(std::max(y + step, 0.0), std::max(sheetContentHeight() - height(), 0.0));
    if (std::abs(target - y) <= 0.5) {
        return false;
    }
    restoreScrollOffset(target);
    return true;
}

// The selection may enter a page index that is in pageGroupViews_ but not below totalPages_; only
// then is the page not scrolled to. The key is consumed even when no cell there gets selected.
bool LaunchpadContentView::moveAcrossPageEdge(int index, SelectionDirection direction)
{
    const bool back = direction == SelectionDirection::left || direction == SelectionDirection::up;
    const int target = back ? currentPage_ - 1 : currentPage_ + 1;
    if (target < 0 || target >= pageGroupViews_.size()) {
        return false;
    }
    if (target < totalPages_) {
        scrollToPage(target, true);
    }
    const QList<LaunchpadGroupView*>& cells = pageGroupViews_[target];
    const std::optional<int> selected = SelectionRules::acrossPageEdge(
        index, static_cast<int>(cells.size()), geometry_.columns, direction);
    if (selected) {
        selectGroupView(cells[*selected], false);
    } else {
        clearKeyboardSelection();
    }
    return true;
}

// Runs the selected cell's primary action, marked as coming from the keyboard; without a selection
// Return is left unconsumed.
bool LaunchpadContentView::activateSelection()
{
    if (LaunchTextFieldView::isAnyEditing()) {
        return false;
    }
    const QList<LaunchpadGroupView*> cells = navigableGroupViews();
    const std::optional<int> index = currentSelectionIndex(cells, activeIconView_, activeGroupId_);
    if (cells.isEmpty() || !index) {
        return false;
    }
    cells[*index]->performPrimaryAction(IconPrimaryActionSource::keyboard);
    return true;
}

} // namespace ambrix
