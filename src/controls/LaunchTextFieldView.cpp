#include "controls/LaunchTextFieldView.h"

#include "app/LaunchpadConfig.h"
#include "catalog/ShownTitle.h"
#include "controls/LaunchpadTextField.h"
#include "platform/ui/ScreenCoordinates.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

constexpr qreal kBackdropRadius = 8.0;
// A line edit keeps a small margin of its own around the text (and room for the caret); the
// field's widget is widened by it, so that the text gets all of the width the layout measured.
constexpr qreal kLineEditOwnMargin = 3.0;

QPointer<LaunchTextFieldView>& currentEditorPointer()
{
    static QPointer<LaunchTextFieldView> editor;
    return editor;
}

// The rounded translucent backdrop behind the title's text.
class TitleBackdrop : public QWidget {
public:
    explicit TitleBackdrop(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.2f));
        const qreal radius = std::min<qreal>(kBackdropRadius, std::min(width(), height()) / 2.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

// Holds a title field to maxTitleLength UTF-16 units without ending inside a character. A line
// edit's own limit counts units and keeps half an emoji of a paste or of a key typed at the limit.
// Every change of the field's text passes through here, typed, pasted, dropped, composed or set.
class TitleLengthValidator : public QValidator {
public:
    explicit TitleLengthValidator(QLineEdit* field) : QValidator(field), field_(field)
    {
        // An edit takes the selection away before its text comes here, and the field reports the
        // change of the selection only after: the selection last reported is the one it replaced.
        // Undo and redo bring a selection back with their text and report no change of it: the
        // selection is also taken with every text let through (see accept).
        connect(field, &QLineEdit::selectionChanged, this, [this] { selectionStart_ = field_->selectionStart(); });
    }

    State validate(QString& input, int& pos) const override
    {
        if (input.size() <= maxTitleLength) {
            return accept(input);
        }
        pos = std::clamp(pos, 0, static_cast<int>(input.size()));
        const QStringView tail = QStringView(input).mid(pos);
        if (tail.size() > maxTitleLength) {
            // Only a text set from code has the cursor this early.
            input = boundedTitle(input);
            pos = static_cast<int>(std::min(static_cast<qsizetype>(pos), input.size()));
            return accept(input);
        }
        // An edit puts its text before the cursor: as much of it is kept as fits with the text
        // after the cursor, up to the last whole character.
        const qsizetype cut = titleCut(QStringView(input).left(pos), maxTitleLength - tail.size());
        if (cut <= editStart(input, tail) && field_->isUndoAvailable()) {
            // Not one character of the edit fits, or keeping what fits would take away text that
            // was there before it (a joined emoji typed at the limit one code point at a time):
            // the field takes the edit back, its undo history intact.
            return Invalid;
        }
        QString kept = QStringView(input).left(cut).toString();
        kept += tail;
        input = std::move(kept);
        pos = static_cast<int>(cut);
        return accept(input);
    }

private:
    State accept(const QString& input) const
    {
        accepted_ = input;
        // The field's selection as it goes with this text: none after an edit, and after an undo
        // the one it brought back.
        selectionStart_ = field_->selectionStart();
        return Acceptable;
    }

    // Where the text an edit put before the cursor begins, at the latest: the text before the
    // edit and `input` agree up to there, the text before it ended with `tail`, and the edit
    // replaced whatever was selected. A paste over the selected title may begin as the title did,
    // and that start is the paste's, not text kept from before it.
    qsizetype editStart(QStringView input, QStringView tail) const
    {
        const QStringView before(accepted_);
        if (!before.endsWith(tail)) {
            return 0;
        }
        const qsizetype most = std::min(input.size() - tail.size(), before.size() - tail.size());
        qsizetype same = 0;
        while (same < most && before.at(same) == input.at(same)) {
            ++same;
        }
        return selectionStart_ < 0 ? same : std::min<qsizetype>(same, selectionStart_);
    }

    QLineEdit* field_;
    // The text last let through: the text before the edit being validated.
    mutable QString accepted_;
    // Where the field's selection begins, -1 when none: before an edit, the selection it replaces.
    mutable int selectionStart_ = -1;
};

// What a title field takes of `inserted` put in place of the units [from, to) of `text`: as much
// of its start as fits with the rest of the text, up to the last whole character; nothing when
// not one character fits, or when what fits would end inside a character that was there before
// (a mark pasted after a letter at the limit).
QString fittingTitleInsertion(QStringView text, int from, int to, const QString& inserted)
{
    const QStringView tail = text.mid(to);
    if (from + inserted.size() + tail.size() <= maxTitleLength) {
        return inserted;
    }
    QString head = text.left(from).toString();
    head += inserted;
    const qsizetype cut = titleCut(head, maxTitleLength - tail.size());
    return cut > from ? inserted.left(cut - from) : QString();
}

} // namespace

LaunchTextFieldView::LaunchTextFieldView(QWidget* parent)
    : QWidget(parent), backgroundView_(new TitleBackdrop(this)), titleField_(new LaunchpadTextField(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(LaunchpadConfig::systemFont(20, QFont::DemiBold));
    titleField_->setAlignment(Qt::AlignCenter);
    // A title is never shown longer than this, and a paste of megabytes would be laid out again
    // at every key. The line edit's own limit (32767 units) stays: it bounds what an edit brings
    // in before the validator cuts it.
    titleField_->setValidator(new TitleLengthValidator(titleField_));
    // A paste, a drop or an input method's commit is cut before it reaches the line edit, so that
    // it stays one step of the field's undo history; the validator still holds every other change
    // (keys, above all) to the limit.
    titleField_->fitInsertion = [this](const QString& inserted, int from, int to) {
        return fittingTitleInsertion(titleField_->text(), from, to, inserted);
    };
    titleField_->onTextChanged = [this] {
        sizeChanged();
        if (onEditingChanged) {
            onEditingChanged();
        }
    };
    titleField_->onEditingEnded = [this] { endEditing(true); };
    titleField_->onCommand = [this](LaunchpadTextField::Command command) {
        switch (command) {
        case LaunchpadTextField::Command::insertNewline:
        case LaunchpadTextField::Command::insertTab: endEditing(true); return true;
        case LaunchpadTextField::Command::cancelOperation:
            titleField_->setStringValue(previousValue_);
            endEditing(false);
            return true;
        }
        return false;
    };
    sizeChanged();
}

LaunchTextFieldView::~LaunchTextFieldView()
{
    // The field may lose the focus while it is torn down; that is no end of an edit to report.
    titleField_->onEditingEnded = nullptr;
    titleField_->onTextChanged = nullptr;
    titleField_->onCommand = nullptr;
    titleField_->fitInsertion = nullptr;
    // Let no one reach this editor as the current one while its widgets are torn down.
    if (currentEditorPointer() == this) {
        currentEditorPointer() = nullptr;
    }
}

LaunchTextFieldView* LaunchTextFieldView::currentEditor()
{
    return currentEditorPointer().data();
}

bool LaunchTextFieldView::isAnyEditing()
{
    LaunchTextFieldView* editor = currentEditor();
    return editor && editor->isEditing();
}

bool LaunchTextFieldView::cancelCurrentEditing()
{
    LaunchTextFieldView* editor = currentEditor();
    if (!editor || !editor->isEditing()) {
        return false;
    }
    editor->titleField_->setStringValue(editor->previousValue_);
    editor->endEditing(false);
    return true;
}

void LaunchTextFieldView::beginEditing()
{
    if (isEditing_) {
        return;
    }
    isEditing_ = true;
    currentEditorPointer() = this;
    previousValue_ = titleField_->text();
    sizeChanged();
    titleField_->becomeFirstResponder();
}

void LaunchTextFieldView::endEditing(bool commit)
{
    if (!isEditing_) {
        return;
    }
    isEditing_ = false;
    if (currentEditorPointer() == this) {
        currentEditorPointer() = nullptr;
    }
    if (!commit) {
        titleField_->setStringValue(previousValue_);
    }
    // Take the focus from the field before reporting: a caller that hides the editor in its
    // callback would otherwise send the focus on to the next field of the window. It goes to the
    // widget the editor sits in, where the keys went before the edit.
    if (titleField_->isFirstResponder() || window()->focusWidget() == this) {
        QWidget* holder = parentWidget();
        while (holder && !holder->isVisible()) {
            holder = holder->parentWidget();
        }
        if (holder) {
            holder->setFocus(Qt::OtherFocusReason);
        } else {
            titleField_->clearFocus();
        }
    }
    QPointer<LaunchTextFieldView> self(this);
    if (onEditingFinished) {
        onEditingFinished(commit);
    }
    if (self) {
        sizeChanged();
    }
}

qreal LaunchTextFieldView::preferredWidth(bool limitToSuperview) const
{
    QString text = titleField_->stringValue();
    if (text.isEmpty()) {
        text = QStringLiteral(" ");
    }
    qreal width = std::max<qreal>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)) + 12.0, 32.0);
    if (limitToSuperview && parentWidget()) {
        width = std::min(width, std::max<qreal>(parentWidget()->width() - 12.0, 12.0));
    }
    return width;
}

LaunchTextFieldLayout LaunchTextFieldView::layoutFor(const QSizeF& size, qreal preferredWidth)
{
    const qreal w = std::min(preferredWidth, size.width());
    const qreal x = std::floor((size.width() - w) / 2.0);
    LaunchTextFieldLayout layout;
    layout.backgroundFrame = QRectF(x, 0.0, w, size.height());
    const qreal insetX = std::min<qreal>(w / 2.0, 6.0);
    const qreal insetY = std::min<qreal>(size.height() / 2.0, 4.0);
    layout.fieldFrame = layout.backgroundFrame.adjusted(insetX, insetY, -insetX, -insetY);
    return layout;
}

QSize LaunchTextFieldView::sizeHint() const
{
    const qreal height = std::ceil(QFontMetricsF(font()).height()) + 8.0;
    return QSizeF(preferredWidth(false), height).toSize();
}

void LaunchTextFieldView::sizeChanged()
{
    updateGeometry();
    relayout();
}

void LaunchTextFieldView::relayout()
{
    const LaunchTextFieldLayout layout = layoutFor(QSizeF(size()), preferredWidth(true));
    const auto coordinates = platform::ScreenCoordinates::forMainDisplayHeight(height());
    backgroundView_->setGeometry(coordinates.toTopLeft(layout.backgroundFrame).toRect());
    const QRectF field = coordinates.toTopLeft(layout.fieldFrame);
    titleField_->setGeometry(field.adjusted(-kLineEditOwnMargin, -kLineEditOwnMargin, kLineEditOwnMargin, kLineEditOwnMargin)
                                 .intersected(QRectF(rect()))
                                 .toRect());
}

void LaunchTextFieldView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LaunchTextFieldView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        sizeChanged();
    }
}

} // namespace ambrix
