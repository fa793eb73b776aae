#pragma once

#include "platform/anim/Layer.h"

#include <QPointer>
#include <QWidget>

#include <functional>


namespace ambrix {

// A custom window title bar: a red close circle, an optional yellow minimise circle and a centred
// title. A circle shows its glyph while the pointer is over it; a tap runs its action.
class TitleBar : public QWidget {
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);
    TitleBar(const QString& title, bool showMini, std::function<void()> onClose = {}, std::function<void()> onMini = {},
             QWidget* parent = nullptr);

    static constexpr qreal circleSide = 14.0;
    static constexpr qreal spacing = 9.0;
    static constexpr qreal padding = 9.0;

    QString title() const { return title_; }
    bool showMini() const { return showMini_; }

    bool isHoveringClose() const { return hoveringClose_; }
    bool isHoveringMini() const { return hoveringMini_; }

    QRectF closeCircleRect() const;
    // Empty when the minimise circle is not shown.
    QRectF miniCircleRect() const;
    // Where the title is drawn; empty for an empty title.
    QRectF titleRect() const;

    static QFont headlineFont();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Circle { none, close, mini };

    Circle circleAt(const QPointF& point) const;
    void updateHover(const QPointF& point);
    void setHover(Circle circle);
    void animateGlyphs();
    void paintCircle(QPainter& painter, const QRectF& rect, const QColor& fill, const QString& glyph, qreal glyphOpacity);

    QString title_;
    bool showMini_ = false;
    std::function<void()> onClose_;
    std::function<void()> onMini_;
    bool hoveringClose_ = false;
    bool hoveringMini_ = false;
    Circle pressed_ = Circle::none;
    // The glyph opacities ("closeGlyph", "miniGlyph"): the model follows the hover states at
    // once, the presentation fades over 0.1 s and is what is drawn.
    platform::Layer glyphs_;
};

} // namespace ambrix
