#include "app/ToastView.h"

#include "app/AssetCatalog.h"
#include "app/GlassPainter.h"
#include "app/LaunchpadConfig.h"
#include "app/SystemSymbols.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

// Nearly opaque: whatever lies behind a card may be a white title or a light icon.
const QColor kPlate(12, 13, 17, 204);

// Lays out `message` in lines `width` wide from y = 0, with the font's leading between them, and
// returns the height they take. Lines break between words; a word longer than a line (the name
// of a file kept aside) breaks where it must, so that none of it is cut off.
qreal wrapMessage(QTextLayout& layout, const QString& message, qreal width)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(message);
    layout.setFont(ToastView::messageFont());
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(layout.font()).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return std::max<qreal>(0.0, height);
}

} // namespace

ToastView::ToastView(const ToastItem& item, QWidget* parent) : QWidget(parent), item_(item)
{
    setObjectName(QStringLiteral("ToastView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAccessibleName(item.message);
    resize(cardSize());
}

QFont ToastView::messageFont()
{
    return LaunchpadConfig::systemFont(LaunchpadConfig::bodyTextSize);
}

qreal ToastView::textWidth(qreal cardWidth) const
{
    qreal fixed = 2 * horizontalPadding + iconSide + spacing;
    if (item_.showsCloseButton()) {
        fixed += spacing + closeSide;
    }
    return std::max<qreal>(1.0, cardWidth - fixed);
}

QSize ToastView::cardSize() const
{
    const QFontMetricsF metrics(messageFont());
    const qreal natural = std::ceil(metrics.horizontalAdvance(item_.message)) + 1.0;
    qreal fixed = 2 * horizontalPadding + iconSide + spacing;
    if (item_.showsCloseButton()) {
        fixed += spacing + closeSide;
    }
    const qreal width = std::clamp(natural + fixed, minimumWidth, maximumWidth);
    QTextLayout wrapped;
    qreal row = std::max(iconSide, std::ceil(wrapMessage(wrapped, item_.message, textWidth(width))));
    if (item_.showsCloseButton()) {
        row = std::max(row, closeSide);
    }
    return QSize(int(width), int(std::ceil(row + 2 * verticalPadding)));
}

QRectF ToastView::textRect() const
{
    const qreal left = horizontalPadding + iconSide + spacing;
    return QRectF(left, verticalPadding, textWidth(width()), height() - 2 * verticalPadding);
}

void ToastView::layOutMessage(QTextLayout& layout) const
{
    const QRectF frame = textRect();
    const qreal height = wrapMessage(layout, item_.message, frame.width());
    const QPointF origin(frame.left(), frame.top() + (frame.height() - height) / 2.0);
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(line.position() + origin);
    }
}

QRectF ToastView::closeButtonRect() const
{
    if (!item_.showsCloseButton()) {
        return QRectF();
    }
    return QRectF(width() - horizontalPadding - closeSide, (height() - closeSide) / 2.0, closeSide, closeSide);
}

void ToastView::setOpacity(qreal opacity)
{
    opacity = std::clamp<qreal>(opacity, 0.0, 1.0);
    if (opacity != opacity_) {
        opacity_ = opacity;
        update();
    }
}

void ToastView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);

    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = GlassPainter::roundedRect(card, cornerRadius);
    // A card lies over tiles whose white titles and light icons would show through the glass as
    // ghosts of text between the message's own letters: the plate under the glass hides them.
    painter.fillPath(shape, kPlate);
    GlassPainter::paint(painter, shape, AssetCatalog::colorNamed(QStringLiteral("SearchGlassTint")));

    const QRectF iconFrame(horizontalPadding, (height() - iconSide) / 2.0, iconSide, iconSide);
    SystemSymbols::image(toastSymbolName(item_.type), SymbolWeight::semibold)
        .draw(painter, iconFrame.adjusted(1, 1, -1, -1), toastIconColor(item_.type));

    painter.setPen(QColor(255, 255, 255, 235));
    QTextLayout message;
    layOutMessage(message);
    message.draw(&painter, QPointF(0, 0));

    const QRectF close = closeButtonRect();
    if (!close.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1.0f, 1.0f, 1.0f, closePressed_ ? 0.22f : closeHovered_ ? 0.16f : 0.08f));
        painter.drawEllipse(close);
        const qreal glyph = 9.0;
        SystemSymbols::image(QStringLiteral("xmark"), SymbolWeight::bold)
            .draw(painter, QRectF(close.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                  QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.88f));
    }
}

void ToastView::setCloseHovered(bool hovered)
{
    if (hovered != closeHovered_) {
        closeHovered_ = hovered;
        update();
    }
}

void ToastView::mousePressEvent(QMouseEvent* event)
{
    // The whole card takes the click, so nothing behind it reacts; only the close button acts.
    closePressed_ = event->button() == Qt::LeftButton && closeButtonRect().contains(event->position());
    update();
    event->accept();
}

void ToastView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = closePressed_;
    closePressed_ = false;
    update();
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && closeButtonRect().contains(event->position())) {
        emit closeRequested();
    }
}

void ToastView::mouseMoveEvent(QMouseEvent* event)
{
    setCloseHovered(closeButtonRect().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void ToastView::leaveEvent(QEvent* event)
{
    setCloseHovered(false);
    QWidget::leaveEvent(event);
}

} // namespace ambrix
