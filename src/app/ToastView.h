#pragma once

#include "app/ToastManager.h"

#include <QWidget>

class QTextLayout;

namespace ambrix {

// One toast card: the type's symbol, the message wrapped onto as many lines as it needs, and a
// close button when the toast does not go away by itself, on tinted glass in the dark scheme.
// Everything is painted, so the card fades as one piece.
class ToastView : public QWidget {
    Q_OBJECT

public:
    explicit ToastView(const ToastItem& item, QWidget* parent = nullptr);

    const ToastItem& item() const { return item_; }

    static constexpr qreal minimumWidth = 260.0;
    static constexpr qreal maximumWidth = 300.0;
    static constexpr qreal horizontalPadding = 14.0;
    static constexpr qreal verticalPadding = 12.0;
    static constexpr qreal spacing = 8.0;
    static constexpr qreal iconSide = 18.0;
    static constexpr qreal closeSide = 24.0;
    static constexpr qreal cornerRadius = 16.0;

    // The card's size for its message: as wide as its content, within 260 to 300, and as high as
    // the wrapped message needs.
    QSize cardSize() const;
    QSize sizeHint() const override { return cardSize(); }
    // The close button's frame in the card's coordinates; empty when the card has none.
    QRectF closeButtonRect() const;
    // The frame the message is laid out in, beside the symbol, in the card's coordinates.
    QRectF textRect() const;
    // Lays out the message as the card paints it: its lines in the card's coordinates, inside
    // textRect() and centred on it vertically.
    void layOutMessage(QTextLayout& layout) const;

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

    static QFont messageFont();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal textWidth(qreal cardWidth) const;
    void setCloseHovered(bool hovered);

    ToastItem item_;
    qreal opacity_ = 1.0;
    bool closeHovered_ = false;
    bool closePressed_ = false;
};

} // namespace ambrix
