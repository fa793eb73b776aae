/*
 * Draws a window title bar with round close and optional minimise buttons at the left and a title
 * centred over the whole bar. Mouse moves hit-test the circles to set the hover state. Each
 * glyph's opacity is a value in glyphs_, changed inside a transaction and faded by a basic
 * animation, with the needs-display handler repainting the bar. Paint reads the presentation
 * values. A left press and release on the same circle runs its action.
 */
#include "app/TitleBar.h"

#include "app/HexColor.h"
#include "app/LaunchpadConfig.h"
#include "app/SystemSymbols.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace ambrix {

namespace {

// Keys in glyphs_ that hold each glyph's opacity, from 0 (hidden) to 1 (shown).
const QString closeGlyphKey = QStringLiteral("closeGlyph");
const QString miniGlyphKey = QStringLiteral("miniGlyph");
constexpr double glyphFadeDuration = 0.1;

} // namespace

// A bar with no title, no minimise circle and no actions.
TitleBar::TitleBar(QWidget* parent) : TitleBar(QString(), false, {}, {}, parent) {}

TitleBar::TitleBar(const QString& title, bool showMini, std::function<void()> onClose, std::function<void()> onMini, QWidget* parent)
    : QWidget(parent), title_(title), showMini_(showMini), onClose_(std::move(onClose)), onMini_(std::move(onMini))
{
    setObjectName(QStringLiteral("TitleBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The handler keeps only a guarded pointer, so it does nothing once the bar is gone.
    QPointer<TitleBar> self(this);
    glyphs_.setNeedsDisplayHandler([self] {
        if (self) {
            self->update();
        }
    });
    // Actions are disabled so the starting opacities are set at once, without a fade.
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    glyphs_.setValue(closeGlyphKey, 0.0);
    glyphs_.setValue(miniGlyphKey, 0.0);
}

QFont TitleBar::headlineFont()
{
    return LaunchpadConfig::systemFont(LaunchpadConfig::bodyTextSize, QFont::DemiBold);
}

QRectF TitleBar::closeCircleRect() const
{
    return QRectF(padding, (height() - circleSide) / 2.0, circleSide, circleSide);
}

QRectF TitleBar::miniCircleRect() const
{
    if (!showMini_) {
        return QRectF();
    }
    // The minimise circle lies one circle and one spacing to the right of the close circle. The
    // rect is empty when the circle is hidden.
    return closeCircleRect().translated(circleSide + spacing, 0);
}

QRectF TitleBar::titleRect() const
{
    if (title_.isEmpty()) {
        return QRectF();
    }
    const QFontMetricsF metrics(headlineFont());
    const qreal width = std::ceil(metrics.horizontalAdvance(title_));
    const qreal lineHeight = std::ceil(metrics.height());
    // The title's rect is rounded up to whole units and centred over the whole bar, not over the
    // space beside the circles.
    return QRectF((this->width() - width) / 2.0, (height() - lineHeight) / 2.0, width, lineHeight);
}

QSize TitleBar::sizeHint() const
{
    const qreal circles = showMini_ ? 2 * circleSide + spacing : circleSide;
    qreal width = 2 * padding + circles;
    qreal height = 2 * padding + circleSide;
    if (!title_.isEmpty()) {
        const QFontMetricsF metrics(headlineFont());
        // The title is centred over the whole bar, clear of the circles on both sides.
        width = std::max(width, 2 * (padding + circles + spacing) + metrics.horizontalAdvance(title_));
        height = std::max(height, metrics.height());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize TitleBar::minimumSizeHint() const
{
    const qreal circles = showMini_ ? 2 * circleSide + spacing : circleSide;
    return QSize(int(2 * padding + circles), int(2 * padding + circleSide));
}

TitleBar::Circle TitleBar::circleAt(const QPointF& point) const
{
    const auto inside = [&point](const QRectF& rect) {
        if (rect.isEmpty()) {
            return false;
        }
        const QPointF d = point - rect.center();
        // The hit test is round: only points within the radius of the centre count, not the
        // square's corners. An empty rect, such as a hidden minimise circle, never hits.
        return std::hypot(d.x(), d.y()) <= rect.width() / 2.0;
    };
    if (inside(closeCircleRect())) {
        return Circle::close;
    }
    if (inside(miniCircleRect())) {
        return Circle::mini;
    }
    return Circle::none;
}

void TitleBar::setHover(Circle circle)
{
    const bool close = circle == Circle::close;
    const bool mini = circle == Circle::mini;
    // An unchanged hover state returns early, so moves within one circle do not restart the fade.
    if (close == hoveringClose_ && mini == hoveringMini_) {
        return;
    }
    hoveringClose_ = close;
    hoveringMini_ = mini;
    animateGlyphs();
}

void TitleBar::animateGlyphs()
{
    const double closeTarget = hoveringClose_ ? 1.0 : 0.0;
    const double miniTarget = hoveringMini_ ? 1.0 : 0.0;
    // The on-screen values are read before the targets change. A glyph halfway faded in at 0.4
    // therefore fades out from 0.4, not from 1.
    const platform::LayerState shown = glyphs_.presentation();
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    glyphs_.removeAllAnimations();
    glyphs_.setValue(closeGlyphKey, closeTarget);
    glyphs_.setValue(miniGlyphKey, miniTarget);
    // While hidden, the values jump to their targets and no animation is added.
    if (!isVisible()) {
        return;
    }
    // The hover state changes at once; only the glyphs fade, over 0.1 s, from where they are seen.
    for (const auto& [key, target] : {std::pair{closeGlyphKey, closeTarget}, std::pair{miniGlyphKey, miniTarget}}) {
        platform::BasicAnimation fade(key);
        fade.setFromValue(shown.value(key).toDouble());
        fade.setToValue(target);
        fade.setDuration(glyphFadeDuration);
        fade.setTimingFunction(LaunchpadConfig::timingFunction());
        glyphs_.add(fade, key);
    }
}

void TitleBar::updateHover(const QPointF& point)
{
    setHover(circleAt(point));
}

void TitleBar::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void TitleBar::leaveEvent(QEvent* event)
{
    setHover(Circle::none);
    QWidget::leaveEvent(event);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    // Only left presses on a circle are taken; anything else goes to the base handling.
    pressed_ = event->button() == Qt::LeftButton ? circleAt(event->position()) : Circle::none;
    if (pressed_ == Circle::none) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    const Circle pressed = pressed_;
    pressed_ = Circle::none;
    // An action runs only when the release falls on the same circle as the press, so dragging off
    // a circle cancels it.
    if (pressed == Circle::none || event->button() != Qt::LeftButton || circleAt(event->position()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Copy the action: it may close the window and destroy this bar.
    const std::function<void()> action = pressed == Circle::close ? onClose_ : onMini_;
    // A circle without an action does nothing.
    if (action) {
        action();
    }
}

void TitleBar::paintCircle(QPainter& painter, const QRectF& rect, const QColor& fill, const QString& glyph, qreal glyphOpacity)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect);
    // A hairline just inside the edge.
    painter.setBrush(Qt::NoBrush);
    // A 0.5-wide pen inset by 0.25 keeps the hairline's outer edge on the circle's edge.
    painter.setPen(QPen(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.1f), 0.5));
    painter.drawEllipse(rect.adjusted(0.25, 0.25, -0.25, -0.25));
    if (glyphOpacity > 0.0) {
        const qreal side = 7.0;
        const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // The glyph is 7 units square and centred; its black ink runs from alpha 0 to 0.6 with the
        // fade.
        QColor ink = QColor::fromRgbF(0.0f, 0.0f, 0.0f, float(0.6 * glyphOpacity));
        SystemSymbols::image(glyph, SymbolWeight::black).draw(painter, box, ink);
    }
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const platform::LayerState glyphs = glyphs_.presentation();
    paintCircle(painter, closeCircleRect(), colorFromHex(QStringLiteral("FF5F57"), 1.0), QStringLiteral("xmark"),
                glyphs.value(closeGlyphKey).toDouble());
    if (showMini_) {
        paintCircle(painter, miniCircleRect(), colorFromHex(QStringLiteral("FEBC2E"), 1.0), QStringLiteral("minus"),
                    glyphs.value(miniGlyphKey).toDouble());
    }
    if (!title_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(headlineFont());
        // The title is drawn centred in the whole widget, matching titleRect().
        painter.drawText(QRectF(rect()), Qt::AlignCenter, title_);
    }
}

} // namespace ambrix
