#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace ambrix {

class LaunchpadTextField;

// Where the title editor's backdrop and field go, in y-up coordinates of the editor's bounds.
struct LaunchTextFieldLayout {
    QRectF backgroundFrame;
    QRectF fieldFrame;
};

// The inline title editor that opens over a folder's or an application's title while it is
// renamed: a rounded translucent backdrop as wide as the text, with a centred one-line field.
// Return or Tab commits, Escape puts the old title back, and losing the focus commits.
//
// At most one editor edits at a time: the one that began last is the current editor, which the
// grid asks about (isAnyEditing) and cancels (cancelCurrentEditing).
class LaunchTextFieldView : public QWidget {
    Q_OBJECT

public:
    explicit LaunchTextFieldView(QWidget* parent = nullptr);
    ~LaunchTextFieldView() override;

    // The editable text; its font follows the editor's font (QWidget::setFont), which is also the
    // font the width is measured in (20-pixel semibold unless set).
    LaunchpadTextField* titleField() const { return titleField_; }
    QWidget* backgroundView() const { return backgroundView_; }

    // Called once when an edit ends, with whether the text was kept.
    std::function<void(bool committed)> onEditingFinished;
    // Called on every change of the text while editing.
    std::function<void()> onEditingChanged;

    bool isEditing() const { return isEditing_; }
    // The text when editing began.
    QString previousValue() const { return previousValue_; }

    // Starts editing (nothing when already editing): becomes the current editor, remembers the
    // text and gives the field the keyboard focus with all of its text selected.
    void beginEditing();
    // Ends editing (nothing when not editing), keeping the text or putting the remembered one
    // back, reports through onEditingFinished and takes the focus away from the field.
    void endEditing(bool commit);

    // The editor that began editing last, while it exists.
    static LaunchTextFieldView* currentEditor();
    static bool isAnyEditing();
    // Puts the current editor's remembered text back and ends its edit without keeping the text;
    // returns whether an edit was under way.
    static bool cancelCurrentEditing();

    // The width the text needs: its measured width + 12, at least 32; with the limit, never wider
    // than the parent less 12 (and never below 12).
    qreal preferredWidth(bool limitToSuperview) const;
    // The layout rule for a text of `preferredWidth` (already limited) in bounds of `size`.
    static LaunchTextFieldLayout layoutFor(const QSizeF& size, qreal preferredWidth);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void sizeChanged();

    QWidget* backgroundView_;
    LaunchpadTextField* titleField_;
    bool isEditing_ = false;
    QString previousValue_;
};

} // namespace ambrix
