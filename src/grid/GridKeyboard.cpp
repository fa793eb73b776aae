/*
 * Routes the application's key events to the launcher grid through an application-wide event
 * filter that lives as long as this object. eventFilter keeps only the first delivery of each key
 * to the launcher's window. It turns modifier keys into handleFlagsChanged, where holding Alt
 * shows uninstall mode, and sends presses to handleKeyDown. handleKeyDown tries in turn Ctrl+Q and
 * Ctrl+comma, type-to-search, the other Ctrl keys, Return, Escape and the arrows. The selection is
 * a guarded pointer to the highlighted cell plus its group identifier, so the cell can be found
 * again after the views are rebuilt. Arrow moves step through the navigable cells by
 * SelectionRules, and past an edge they scroll an opened folder or go to the layout.
 */
#include "grid/GridKeyboard.h"

#include "cells/LaunchpadGroupView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/BackgroundMenu.h"
#include "grid/BrowsingLayout.h"
#include "grid/FlippedView.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

namespace ambrix {

namespace {

// The modifier keys, whose presses and releases change the modifiers rather than type.
bool isModifierKey(int key)
{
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

// Three fallbacks in order: the remembered view, then a cell whose group id matches, then any cell
// still highlighted. Returning nullopt makes moveSelection start at the first cell.
std::optional<int> currentSelectionIndex(const QList<LaunchpadGroupView*>& cells, const LaunchpadGroupView* active,
                                         const QString& activeGroupId)
{
    if (active) {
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

GridKeyboard::GridKeyboard(LaunchpadContentView& view) : view_(view)
{
    // Paired with the removal in the destructor.
    qApp->installEventFilter(this);
}

GridKeyboard::~GridKeyboard()
{
    qApp->removeEventFilter(this);
}

bool GridKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    // A key passes the application filter once for each widget it is offered to; only its first
    // delivery, to the focus widget (or the window without one), counts.
    if (!watched->isWidgetType() || !shouldHandleKeyEvent(watched)) {
        return false;
    }
    QWidget* focus = QApplication::focusWidget();
    // With a focus widget only the delivery to it counts; without one, only the delivery to a
    // top-level window.
    if (focus ? watched != focus : !static_cast<QWidget*>(watched)->isWindow()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Modifier keys are never consumed, so they still reach the widgets.
    if (isModifierKey(key->key())) {
        if (!key->isAutoRepeat()) {
            // For the Alt key itself the event type decides (a press means held). For any other
            // modifier key the Alt flag carried by the event decides.
            const bool optionHeld =
                key->key() == Qt::Key_Alt ? type == QEvent::KeyPress : key->modifiers().testFlag(Qt::AltModifier);
            handleFlagsChanged(optionHeld);
        }
        return false;
    }
    // Releases of ordinary keys pass through unhandled.
    return type == QEvent::KeyPress && handleKeyDown(key);
}

bool GridKeyboard::shouldHandleKeyEvent(QObject* target) const
{
    QWidget* window = view_.window();
    auto* widget = static_cast<QWidget*>(target);
    // A key that reaches the launcher's window was given to it by the window system. Qt may name
    // no active window then: without a window manager, the focus can come back to the launcher
    // with no focus-in for Qt to see (X had it there before Qt saw it leave), and every key would
    // be lost until another window took the focus. Only another active window of the program
    // (its own keys) or a modal one keeps the grid's hands off.
    const QWidget* active = QApplication::activeWindow();
    return window && view_.isVisible() && (active == window || !active) && widget->window() == window
           && !QApplication::activeModalWidget();
}

bool GridKeyboard::shouldStartTypeToSearch(QKeyEvent* event) const
{
    LaunchpadSearchView* search = view_.searchView();
    LaunchpadTextField* field = search->inputField();
    if (!search->window() || search->isHidden() || field->isHidden()) {
        return false;
    }
    // The key is not taken while dragging or while a title is being edited. It is also not taken
    // when the field already has the focus, because the field then receives the key itself.
    if (view_.dragController().isDragging() || LaunchTextFieldView::isAnyEditing() || field->hasFocus()) {
        return false;
    }
    // Shift is not blocked, so capitals and shifted symbols still start a search.
    const Qt::KeyboardModifiers blocked = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->modifiers() & blocked) {
        return false;
    }
    if (arrowDirection(event->key())) {
        return false;
    }
    const QString text = event->text();
    // Exactly one character: a single UTF-16 unit, or a surrogate pair for a character outside the
    // Basic Multilingual Plane. Empty or longer text is refused.
    if (text.size() != 1 && !(text.size() == 2 && text[0].isHighSurrogate())) {
        return false;
    }
    // Keys such as Tab, Backspace and Escape produce text in the control category, which is not
    // typed.
    return !text[0].isNull() && text[0].category() != QChar::Other_Control;
}

bool GridKeyboard::handleKeyDown(QKeyEvent* event)
{
    view_.pagedLayout().buildPendingPages();
    // Any non-modifier key press ends an uninstall mode that Alt started. An uninstall mode
    // entered another way is left alone.
    if (isOptionUninstallModeActive_) {
        isOptionUninstallModeActive_ = false;
        view_.setUninstallMode(false);
    }
    const int key = event->key();
    // Ctrl stands in for Command.
    const bool command = event->modifiers() & Qt::ControlModifier;
    // Quitting and the preferences are the application's keys, not the text's: a title editor
    // open gives them no meaning, so they act in every state. The edit ends first as it does
    // when the editor loses the focus: the typed title is kept.
    if (command && (key == Qt::Key_Q || key == Qt::Key_Comma)) {
        if (LaunchTextFieldView::isAnyEditing()) {
            view_.openedFolder().endTextEditingByTakingFocus();
        }
        if (key == Qt::Key_Q) {
            view_.backgroundMenu().handleQuit();
        } else {
            view_.backgroundMenu().openPreferences();
        }
        return true;
    }
    // While a title is being edited, every other key belongs to the editor.
    if (LaunchTextFieldView::isAnyEditing()) {
        return false;
    }
    if (shouldStartTypeToSearch(event)) {
        LaunchpadTextField* field = view_.searchView()->inputField();
        // If the field cannot take the focus, the key is not consumed.
        if (!view_.window() || !field->becomeFirstResponder()) {
            return false;
        }
        // The field interprets this first key itself, so the typed character reaches the search
        // text.
        return field->interpretKeyEvent(event);
    }
    if (command) {
        switch (key) {
        case Qt::Key_Escape: runEscapeChain(); return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // An opened folder takes the grid's paging inputs away: the pages behind its panel
            // stay where they are (and dimmed), and the key does nothing else.
            if (!view_.openedFolder().groupView()) {
                key == Qt::Key_Left ? view_.previousPage() : view_.nextPage();
            }
            return true;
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
        // Returns false when the selection could not move, so the key goes on to the widgets.
        return moveSelection(*direction);
    }
    return false;
}

// Alt enters uninstall mode only from the normal state. The flag records that Alt started it, so
// releasing Alt ends only that mode.
void GridKeyboard::handleFlagsChanged(bool optionHeld)
{
    if (optionHeld) {
        if (!view_.isUninstallMode() && !view_.dragController().isDragging() && !LaunchTextFieldView::isAnyEditing()) {
            isOptionUninstallModeActive_ = true;
            view_.enterUninstallMode();
        }
        return;
    }
    if (isOptionUninstallModeActive_) {
        isOptionUninstallModeActive_ = false;
        view_.setUninstallMode(false);
    }
}

// Each press undoes one layer. The order is: a drag (cancelled), the opened folder (its uninstall
// mode first), uninstall mode, the search text and the selection. With nothing selected it closes
// the preferences when they are shown, and otherwise dismisses the launcher.
void GridKeyboard::runEscapeChain()
{
    if (view_.dragController().isDragging()) {
        view_.endDragging(false);
        return;
    }
    OpenedFolderController& folder = view_.openedFolder();
    if (folder.groupView()) {
        // In a folder, Escape ends uninstall mode first and closes the folder on the next press.
        if (view_.isUninstallMode()) {
            view_.setUninstallMode(false);
        } else {
            folder.close(true);
        }
        return;
    }
    if (view_.isUninstallMode()) {
        view_.setUninstallMode(false);
        return;
    }
    // A true result means the search used this press.
    if (view_.searchView()->clearSearch()) {
        return;
    }
    if (!activeIconView_ && activeGroupId_.isEmpty()) {
        const BackgroundMenu::Commands& commands = view_.backgroundMenu().commands;
        // Both callbacks are optional and are checked before they are called.
        if (commands.isPreferencesVisible && commands.isPreferencesVisible()) {
            if (commands.closePreferences) {
                commands.closePreferences();
            }
        } else {
            view_.dismissLauncher();
        }
        return;
    }
    clearSelection();
}

// --- Selection -------------------------------------------------------------------------------------

QList<LaunchpadGroupView*> GridKeyboard::navigableGroupViews() const
{
    const OpenedFolderController& folder = view_.openedFolder();
    if (folder.groupView()) {
        return folder.appViews();
    }
    return view_.layout().visibleCells();
}

void GridKeyboard::clearHighlights(LaunchpadGroupView* except)
{
    // Walks every group view, not only the navigable ones, so highlights outside the navigable set
    // are dropped too.
    for (LaunchpadGroupView* cell : view_.allGroupViews()) {
        if (cell != except && cell->isHighlight()) {
            cell->setHighlight(false);
        }
    }
}

void GridKeyboard::clearSelection()
{
    clearHighlights(nullptr);
    activeIconView_ = nullptr;
    activeGroupId_.clear();
}

void GridKeyboard::selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible)
{
    clearHighlights(cell);
    if (!cell) {
        activeIconView_ = nullptr;
        activeGroupId_.clear();
        return;
    }
    cell->setHighlight(true);
    activeIconView_ = cell;
    // The id is kept beside the guarded pointer, so the selection can be found again once this
    // cell is destroyed and rebuilt.
    activeGroupId_ = cell->group()->id();
    if (scrollToVisible) {
        scrollSelectionIntoView(cell);
    }
}

void GridKeyboard::scrollSelectionIntoView(LaunchpadGroupView* cell)
{
    OpenedFolderController& folder = view_.openedFolder();
    // Cells outside the opened folder are revealed by the grid layout; cells inside it scroll the
    // folder's panel.
    if (!folder.appViews().contains(cell)) {
        view_.layout().revealCell(cell);
        return;
    }
    const QRect frame = cell->geometry();
    const double y = folder.scrollOffset();
    const double visible = folder.scrollView()->viewport()->height();
    // Scrolls by the least amount. With offset 0, a viewport of 300 and a cell whose bottom() is
    // 349, the exclusive bottom edge is 350, so the offset becomes 50.
    if (frame.top() < y) {
        folder.setScrollOffset(frame.top());
    } else if (frame.bottom() + 1 > y + visible) {
        folder.setScrollOffset(frame.bottom() + 1 - visible);
    }
}

void GridKeyboard::restoreSelection()
{
    const QList<LaunchpadGroupView*> cells = navigableGroupViews();
    if (cells.isEmpty()) {
        clearSelection();
        return;
    }
    // While searching, the first result is selected whatever was selected before.
    if (view_.hasSearchText()) {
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
    // Neither the pointer nor the id finds a cell, so the selection is dropped.
    clearSelection();
}

bool GridKeyboard::moveSelection(SelectionDirection direction)
{
    if (LaunchTextFieldView::isAnyEditing() || view_.groups().isEmpty()) {
        return false;
    }
    const QList<LaunchpadGroupView*> cells = navigableGroupViews();
    if (cells.isEmpty()) {
        return false;
    }
    const std::optional<int> index = currentSelectionIndex(cells, activeIconView_, activeGroupId_);
    if (!index) {
        // With no selection yet, the first arrow press selects the first cell instead of moving.
        selectGroupView(cells.first(), true);
        return true;
    }
    const int n = static_cast<int>(cells.size());
    if (const std::optional<int> next = SelectionRules::step(*index, n, view_.geometry().columns, direction)) {
        selectGroupView(cells[*next], true);
        return true;
    }
    // No neighbour in that direction means the move is past an edge. An opened folder then scrolls
    // by a row, and otherwise the layout decides.
    if (view_.openedFolder().groupView()) {
        return scrollFolderByOneRow(direction);
    }
    return view_.layout().stepPastEdge(*index, n, direction);
}

bool GridKeyboard::scrollFolderByOneRow(SelectionDirection direction)
{
    OpenedFolderController& folder = view_.openedFolder();
    const double row = view_.geometry().columnSize.height();
    // Left and up scroll back; right and down scroll forward.
    const double step = direction == SelectionDirection::left || direction == SelectionDirection::up ? -row : row;
    const double y = folder.scrollOffset();
    const double content = folder.contentView()->height();
    const double visible = folder.scrollView()->viewport()->height();
    // Clamped to the range from 0 to content − visible. With content 900, viewport 400, offset 450
    // and a row of 120 moving down, 570 is clamped to 500.
    const double target = std::min(std::max(y + step, 0.0), std::max(content - visible, 0.0));
    // A change of half a point or less means the panel is already at its edge, so the key is not
    // consumed.
    if (std::abs(target - y) <= 0.5) {
        return false;
    }
    folder.setScrollOffset(target);
    return true;
}

bool GridKeyboard::activateSelection()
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
