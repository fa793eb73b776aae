/*
 * Paints a text cut to the widget's width, either as one elided line or wrapped onto several lines
 * with only the last one cut. linesFor computes the lines for a width, and painting,
 * heightForWidth and the tool tip all go through it, so what is drawn, the height asked for and
 * whether a tool tip shows always agree. Each setter, a font change and a resize refresh the tool
 * tip; the setters and a font change also request a new size.
 */
#include "uninstall/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace ambrix {

namespace {

// A few lines of a window hold a few hundred characters: no more of a text than this is wrapped.
constexpr qsizetype maxWrappedLength = 4096;

} // namespace

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , mode_(mode)
{
    // The height stays fixed at the size hint's; setMaximumLineCount turns on height-for-width
    // when more than one line is allowed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    // The tool tip is recomputed after the new text is stored, since it compares the drawn lines
    // with text_.
    updateToolTip();
    update();
}

void ElidedLabel::setMaximumLineCount(int lines)
{
    // Counts below 1 are taken as 1.
    maxLines_ = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
    updateToolTip();
    update();
}

QStringList ElidedLabel::linesFor(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    // One line, middle eliding or a width of zero or less all take the plain elided single line.
    if (maxLines_ <= 1 || mode_ != Qt::ElideRight || width <= 0) {
        return {metrics.elidedText(text_, mode_, width)};
    }
    // Only the head is laid out, so a text longer than maxWrappedLength never counts as shown
    // whole and keeps its tool tip.
    const QString head = text_.left(maxWrappedLength);
    QTextLayout layout(head, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With three lines allowed, the first two are taken as wrapped and the third gets
        // everything left of the head, elided.
        if (lines.size() == maxLines_ - 1) {
            // The last line takes the rest, cut at its tail when it is longer.
            lines.append(metrics.elidedText(head.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(head.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // At least one line is always returned, so painting and heightForWidth have something to work
    // with.
    if (lines.isEmpty()) {
        lines.append(QString());
    }
    return lines;
}

QStringList ElidedLabel::shownLines() const
{
    return linesFor(width());
}

QString ElidedLabel::shownText() const
{
    // The lines are joined without a separator: uncut wrapped lines are consecutive slices of the
    // text, so the join equals the text exactly when nothing was cut.
    return shownLines().join(QString());
}

bool ElidedLabel::showsWholeText() const
{
    return shownText() == text_;
}

void ElidedLabel::updateToolTip()
{
    setToolTip(showsWholeText() ? QString() : text_);
}

void ElidedLabel::setColorRole(QPalette::ColorRole role)
{
    role_ = role;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    // Several lines are spaced by lineSpacing, the same measure heightForWidth and paintEvent use.
    const int lineHeight = maxLines_ > 1 ? fontMetrics().lineSpacing() : fontMetrics().height();
    return {fontMetrics().horizontalAdvance(text_.left(maxWrappedLength)), lineHeight};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of zero lets a layout shrink the label to nothing.
    return {0, sizeHint().height()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return maxLines_ > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    if (maxLines_ <= 1) {
        return fontMetrics().height();
    }
    return int(linesFor(width).size()) * fontMetrics().lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, role_);
    painter.setPen(colour);
    const QStringList lines = shownLines();
    if (lines.size() == 1) {
        painter.drawText(rect(), int(alignment_), lines.first());
        return;
    }
    const int lineHeight = fontMetrics().lineSpacing();
    // The block of lines is centred vertically in the widget.
    int y = (height() - lineHeight * int(lines.size())) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), int(Qt::AlignLeft | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}

void ElidedLabel::resizeEvent(QResizeEvent*)
{
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes every width and height, so the size hint and the tool tip are recomputed.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateToolTip();
    }
}

} // namespace ambrix
