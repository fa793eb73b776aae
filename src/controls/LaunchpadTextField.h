#pragma once

#include <QClipboard>
#include <QLineEdit>

#include <functional>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace ambrix {

class LaunchpadFieldEditor;

// The one-line text field of the launcher: the search field and the inline title editors.
// White text on no background and no frame; it reports every input, composition included,
// through `onTextChanged`, and the end of editing (losing focus) through `onEditingEnded`.
//
// It handles Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X itself (select all, copy, paste, cut), whatever
// shortcuts the window around it defines.
class LaunchpadTextField : public QLineEdit {
    Q_OBJECT

public:
    // The editing commands a delegate may take over (see onCommand).
    enum class Command { insertNewline, insertTab, cancelOperation };
    // The standard editing actions bound to Ctrl and a letter.
    enum class EditAction { selectAll, copy, paste, cut };

    explicit LaunchpadTextField(QWidget* parent = nullptr);

    // Called after every input (typing, deleting, paste, cut, undo, composition), not when the
    // text is set by code.
    std::function<void()> onTextChanged;
    // Called when editing ends: the field lost the keyboard focus (not to its own context menu).
    std::function<void()> onEditingEnded;
    // Offered Return, Tab and Escape before the field handles them; returns whether it handled
    // the command. Unhandled commands take the field's usual course (Escape and Return go on to
    // the widgets around the field).
    std::function<bool(Command)> onCommand;
    // Offered the text that a paste (keys, menu or middle click), a drop or an input method's
    // commit is about to put in place of the units [from, to) of the field's text; returns the
    // start of it that the field takes. Unset, it takes all. What is cut short goes in as one
    // edit of the field, which one undo takes back whole; nothing kept refuses the insertion.
    std::function<QString(const QString& inserted, int from, int to)> fitInsertion;

    // The text shown, with the marked text of a composition in progress at its place.
    QString stringValue() const;
    // Replaces the text (and drops a composition in progress) without reporting an input.
    void setStringValue(const QString& text);
    // The marked text of a composition in progress; empty when none.
    QString markedText() const { return markedText_; }

    // Takes the keyboard focus of the window and selects all of the text. Returns whether the
    // field is now the window's focus widget.
    bool becomeFirstResponder();
    bool isFirstResponder() const;
    // Lets the field interpret a key typed elsewhere (type-to-search): the key is handled as if
    // it had been typed in the field. Returns whether the field used it.
    bool interpretKeyEvent(QKeyEvent* event);

    // Ctrl with exactly a, c, v or x (Shift changes the letter and so does not match).
    static std::optional<EditAction> keyEquivalentAction(const QKeyEvent& event);
    // Performs the action of a key equivalent on `field`; returns whether the key was one.
    static bool performKeyEquivalent(QLineEdit& field, const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::optional<Command> commandFor(const QKeyEvent& event) const;
    QString fittingPart(const QString& inserted, int from, int to) const;
    // What fits of an input method's commit.
    QString fittingCommit(const QInputMethodEvent& event) const;
    // Pastes what fits of the clipboard's text over the selection (or at the cursor) when it must
    // be cut short, and returns true; false leaves a paste that fits to the line edit's course.
    bool pasteCutShort(QClipboard::Mode mode);
    // Ends the undo step before an insertion of the field's own, as the line edit's paste does.
    void separateUndoStep();

    LaunchpadFieldEditor* fieldEditor_;
    QString markedText_;
};

} // namespace ambrix
