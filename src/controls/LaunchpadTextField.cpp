#include "controls/LaunchpadTextField.h"

#include "controls/LaunchpadFieldEditor.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace ambrix {

LaunchpadTextField::LaunchpadTextField(QWidget* parent) : QLineEdit(parent), fieldEditor_(new LaunchpadFieldEditor(this))
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAutoFillBackground(false);
    setCompleter(nullptr);
    QPalette colours = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::transparent);
        colours.setColor(group, QPalette::Window, Qt::transparent);
        // The text colour is also the colour of the insertion point.
        colours.setColor(group, QPalette::Text, Qt::white);
        colours.setColor(group, QPalette::PlaceholderText, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.6f));
        colours.setColor(group, QPalette::Highlight, QColor::fromRgbF(0.45f, 0.65f, 1.0f, 0.45f));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);
    fieldEditor_->attach(this);
    fieldEditor_->onInputChanged = [this] {
        if (onTextChanged) {
            onTextChanged();
        }
    };
}

QString LaunchpadTextField::stringValue() const
{
    if (markedText_.isEmpty()) {
        return text();
    }
    QString shown = text();
    shown.insert(std::clamp<qsizetype>(cursorPosition(), 0, shown.size()), markedText_);
    return shown;
}

void LaunchpadTextField::setStringValue(const QString& text)
{
    if (!markedText_.isEmpty()) {
        markedText_.clear();
        if (hasFocus()) {
            QGuiApplication::inputMethod()->reset();
        }
    }
    setText(text);
}

bool LaunchpadTextField::becomeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
    if (!isFirstResponder()) {
        return false;
    }
    selectAll();
    return true;
}

bool LaunchpadTextField::isFirstResponder() const
{
    return window()->focusWidget() == this;
}

bool LaunchpadTextField::interpretKeyEvent(QKeyEvent* event)
{
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
    copy.setAccepted(false);
    // Straight to the field's own handling: a key the field leaves must not travel up to the
    // widgets that handed it over.
    keyPressEvent(&copy);
    return copy.isAccepted();
}

std::optional<LaunchpadTextField::EditAction> LaunchpadTextField::keyEquivalentAction(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::ShiftModifier)) {
        return std::nullopt;
    }
    switch (event.key()) {
    case Qt::Key_A: return EditAction::selectAll;
    case Qt::Key_C: return EditAction::copy;
    case Qt::Key_V: return EditAction::paste;
    case Qt::Key_X: return EditAction::cut;
    default: return std::nullopt;
    }
}

bool LaunchpadTextField::performKeyEquivalent(QLineEdit& field, const QKeyEvent& event)
{
    const std::optional<EditAction> action = keyEquivalentAction(event);
    if (!action) {
        return false;
    }
    switch (*action) {
    case EditAction::selectAll: field.selectAll(); break;
    case EditAction::copy: field.copy(); break;
    case EditAction::paste: field.paste(); break;
    case EditAction::cut: field.cut(); break;
    }
    return true;
}

std::optional<LaunchpadTextField::Command> LaunchpadTextField::commandFor(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return modifiers == Qt::NoModifier ? std::optional(Command::insertNewline) : std::nullopt;
    case Qt::Key_Tab: return modifiers == Qt::NoModifier ? std::optional(Command::insertTab) : std::nullopt;
    case Qt::Key_Escape: return Command::cancelOperation;
    default: return std::nullopt;
    }
}

bool LaunchpadTextField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's own keys win over the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (keyEquivalentAction(*key) || (onCommand && commandFor(*key))) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab would otherwise move the focus before the field sees it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (onCommand && commandFor(*key) == Command::insertTab && onCommand(Command::insertTab)) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void LaunchpadTextField::keyPressEvent(QKeyEvent* event)
{
    if ((keyEquivalentAction(*event) == EditAction::paste || event->matches(QKeySequence::Paste))
        && pasteCutShort(QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    if (performKeyEquivalent(*this, *event)) {
        event->accept();
        return;
    }
    if (onCommand) {
        const std::optional<Command> command = commandFor(*event);
        if (command && *command != Command::insertTab && onCommand(*command)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void LaunchpadTextField::inputMethodEvent(QInputMethodEvent* event)
{
    const QString kept = fittingCommit(*event);
    if (kept.size() == event->commitString().size()) {
        QLineEdit::inputMethodEvent(event);
    } else {
        // Nothing kept refuses the commit, the units it would have replaced included.
        QInputMethodEvent fitting(event->preeditString(), event->attributes());
        const bool replaces = !kept.isEmpty();
        fitting.setCommitString(kept, replaces ? event->replacementStart() : 0,
                                replaces ? event->replacementLength() : 0);
        QLineEdit::inputMethodEvent(&fitting);
        event->setAccepted(fitting.isAccepted());
    }
    markedText_ = event->preeditString();
}

void LaunchpadTextField::mouseReleaseEvent(QMouseEvent* event)
{
    // A middle click released over the field pastes the primary selection at the point the press
    // put the cursor, and goes the way of the paste keys. (In a composition the input method may want the click.)
    if (event->button() == Qt::MiddleButton && markedText_.isEmpty() && !isReadOnly()
        && rect().contains(event->position().toPoint()) && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        if (pasteCutShort(QClipboard::Selection)) {
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LaunchpadTextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The menu's Paste goes the way of the paste keys. The line edit ties it to its paste slot,
    // by the slot's name in the Qt of Debian 12.
    for (QAction* action : menu->actions()) {
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
            || disconnect(action, &QAction::triggered, this, &QLineEdit::paste)) {
            connect(action, &QAction::triggered, this, [this] {
                if (!pasteCutShort(QClipboard::Clipboard)) {
                    paste();
                }
            });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LaunchpadTextField::dropEvent(QDropEvent* event)
{
    // A drop goes in at the drop point, whatever is selected; what fits of it is dropped instead.
    const QString dropped = event->mimeData()->text();
    const int at = cursorPositionAt(event->position().toPoint());
    const QString kept = isReadOnly() ? dropped : fittingPart(dropped, at, at);
    if (kept.size() == dropped.size()) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (kept.isEmpty()) {
        event->ignore();
        return;
    }
    QMimeData cut;
    cut.setText(kept);
    QDropEvent fitting(event->position(), event->possibleActions(), &cut, event->buttons(), event->modifiers());
    fitting.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&fitting);
    event->setDropAction(fitting.dropAction());
    event->setAccepted(fitting.isAccepted());
}

QString LaunchpadTextField::fittingPart(const QString& inserted, int from, int to) const
{
    return fitInsertion && !inserted.isEmpty() ? fitInsertion(inserted, from, to) : inserted;
}

QString LaunchpadTextField::fittingCommit(const QInputMethodEvent& event) const
{
    const QString committed = event.commitString();
    const int start = event.replacementStart();
    const int length = event.replacementLength();
    // A selection and a range together are left to the validator: the line edit takes the range
    // in the text without the selection.
    if (isReadOnly() || (hasSelectedText() && (start != 0 || length != 0))) {
        return committed;
    }
    // A commit takes the place of the selection, or else of the units the input method names
    // around the cursor.
    const int size = static_cast<int>(text().size());
    const int from = hasSelectedText() ? selectionStart() : std::clamp(cursorPosition() + start, 0, size);
    const int to = hasSelectedText() ? selectionEnd() : std::clamp(from + length, from, size);
    return fittingPart(committed, from, to);
}

bool LaunchpadTextField::pasteCutShort(QClipboard::Mode mode)
{
    if (isReadOnly()) {
        return false;
    }
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : cursorPosition();
    const QString kept = fittingPart(pasted, from, to);
    if (kept.size() == pasted.size()) {
        return false;
    }
    // The line edit's own insert records the edit in its undo history. (Handing it a changed text
    // afterwards, as a validator does, would set the text afresh and empty that history.)
    if (!kept.isEmpty()) {
        separateUndoStep();
        insert(kept);
    }
    return true;
}

void LaunchpadTextField::separateUndoStep()
{
    // The line edit ends an undo step when its cursor moves (its own paste ends one outright):
    // moved there and back, what was typed just before is not undone with the insertion. With a
    // selection the insertion replaces it, which is a step of its own already.
    if (hasSelectedText() || text().isEmpty()) {
        return;
    }
    const int at = cursorPosition();
    setCursorPosition(at > 0 ? at - 1 : at + 1);
    setCursorPosition(at);
}

void LaunchpadTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (onEditingEnded) {
        onEditingEnded();
    }
}

} // namespace ambrix
