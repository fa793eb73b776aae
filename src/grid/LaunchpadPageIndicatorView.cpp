/*
 * Draws the row of page dots under the grid and keeps it in step with the page count, the current
 * page and the width it may take. PageIndicatorGeometry does the arithmetic: how many dots fit,
 * which window of pages they show, where each button sits and how big each dot is.
 * PageIndicatorButton paints one dot from its layer's presented values, so size, place and colour
 * changes appear animated. LaunchpadPageIndicatorView owns the buttons and the glass pill;
 * updatePages() and setAvailableWidth() both end in showPages(), which moves the window, rebuilds
 * the buttons only when their number changes, retags every button and restyles it.
 */
#include "grid/LaunchpadPageIndicatorView.h"

#include "app/AssetCatalog.h"
#include "controls/GlassEffectView.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/ScreenCoordinates.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ambrix {

namespace {

constexpr double kDotDuration = 0.18;
constexpr double kGlassFadeDuration = 0.28;

// Only the current page's dot is fully opaque; every other dot is white at 30% alpha.
QColor dotColor(bool active)
{
    return active ? QColor(255, 255, 255) : QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.3f);
}

// Frames here are y-up; the conversion flips them against `spaceHeight`, the height of the widget
// they are drawn in.
QRectF toWidgetRect(const QRectF& yUpRect, qreal spaceHeight)
{
    return platform::ScreenCoordinates::forMainDisplayHeight(spaceHeight).toTopLeft(yUpRect);
}

} // namespace

// MARK: - Geometry

QSizeF PageIndicatorGeometry::intrinsicSize(int totalPages)
{
    // Zero or negative page counts give an empty row that keeps its 24-point height.
    if (totalPages < 1) {
        return QSizeF(0.0, height);
    }
    const int n = totalPages;
    return QSizeF(buttonSide * n + spacing * (n - 1) + 2 * horizontalInset, height);
}

int PageIndicatorGeometry::dotCapacity(qreal width)
{
    // n dots take 14n + 6(n − 1) + 12 points.
    const qreal fit = std::floor((width - 2 * horizontalInset + spacing) / (buttonSide + spacing));
    // Example: width 100 gives floor((100 − 12 + 6) / 20) = 4, and four dots need 86 points while
    // five need 106. The unlimited default width gives a huge quotient, so it is capped at the int
    // maximum; anything under 26 points still reports one dot.
    return fit >= 1.0 ? int(std::min<qreal>(fit, std::numeric_limits<int>::max())) : 1;
}

int PageIndicatorGeometry::windowStart(int total, int current, int capacity, int previousStart)
{
    // With every page fitting, or a degenerate capacity, the window is the whole row.
    if (capacity < 1 || total <= capacity) {
        return 0;
    }
    const int last = total - capacity;
    int start = std::clamp(previousStart, 0, last);
    // A current page outside 0..total−1 leaves the previous start, clamped, as it is.
    if (current >= 0 && current < total) {
        // One dot to spare on either side of the current one, where the window is wide enough:
        // the dot beyond it is the way on to the next pages.
        const int spare = capacity >= 3 ? 1 : 0;
        if (current < start + spare) {
            // Example: total 10, capacity 5, previous start 0, current 4: spare is 1 and 4 > 0 + 5
            // − 1 − 1 = 3, so the start becomes 4 − 3 = 1 and the window shows pages 1–5. For
            // current 9 the start would be 6, and the final clamp to 10 − 5 = 5 lets the current
            // dot sit at the end.
            start = current - spare;
        } else if (current > start + capacity - 1 - spare) {
            start = current - (capacity - 1 - spare);
        }
    }
    return std::clamp(start, 0, last);
}

std::vector<QRectF> PageIndicatorGeometry::buttonFrames(int totalPages, const QSizeF& bounds)
{
    std::vector<QRectF> frames;
    if (totalPages < 1) {
        return frames;
    }
    const int n = totalPages;
    qreal gap = spacing;
    if (n > 1) {
        const qreal room = bounds.width() - 2 * horizontalInset - buttonSide * n;
        // Example: three buttons in a 100-point row leave 100 − 12 − 42 = 46 points, so the gaps
        // are 23 and the buttons start at x = 6, 43 and 80. A row narrower than natural keeps the
        // 6-point gap and overflows instead.
        gap = std::max(spacing, room / (n - 1));
    }
    const qreal y = (bounds.height() - buttonSide) / 2.0;
    frames.reserve(std::size_t(n));
    for (int j = 0; j < n; ++j) {
        frames.emplace_back(horizontalInset + j * (buttonSide + gap), y, buttonSide, buttonSide);
    }
    return frames;
}

qreal PageIndicatorGeometry::dotSideFor(bool active, bool hovered, bool continued)
{
    // The current page wins over hover, and hover wins over the smaller continued dot.
    if (active) {
        return dotSide;
    }
    if (hovered) {
        return hoveredDotSide;
    }
    return continued ? continuedDotSide : dotSide;
}

QRectF PageIndicatorGeometry::dotFrame(const QSizeF& buttonSize, bool active, bool hovered, bool continued)
{
    const qreal d = dotSideFor(active, hovered, continued);
    // Example: in a 14-point button an 8-point dot gets the frame (3, 3, 8, 8).
    return QRectF(buttonSize.width() / 2.0 - d / 2.0, buttonSize.height() / 2.0 - d / 2.0, d, d);
}

// MARK: - Dot button

PageIndicatorButton::PageIndicatorButton(int tag, QWidget* parent) : QAbstractButton(parent), tag_(tag)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setText(QString());
    // The button is fixed at 14 × 14 before the first updateDotAppearance(), which returns early
    // while the size is still zero.
    setFixedSize(sizeHint());
    // The colour follows the current page with the layer's own gentle change; size and place
    // are animated explicitly below.
    dotLayer_.setImplicitAnimationsEnabled(true);
    // Every layer change schedules a repaint, because paintEvent reads the layer's presented
    // values.
    dotLayer_.setNeedsDisplayHandler([this] { update(); });
    updateDotAppearance(false);
    // The first colour is set with actions disabled, so a new dot does not fade in from no colour.
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    dotLayer_.setBackgroundColor(dotColor(isActive_));
}

QSize PageIndicatorButton::sizeHint() const
{
    const int side = int(PageIndicatorGeometry::buttonSide);
    return QSize(side, side);
}

void PageIndicatorButton::updateDotAppearance(bool animated)
{
    // Before it has a size, the button has no dot frame to compute.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const QRectF frame = PageIndicatorGeometry::dotFrame(QSizeF(size()), isActive_, isHovered_, isContinued_);
    const QRectF bounds(0.0, 0.0, frame.width(), frame.height());
    const QPointF centre = frame.center();
    // Half the side makes the rounded rectangle a circle.
    const qreal radius = frame.width() / 2.0;
    // Explicit animations carry the 0.18 s change for bounds, position and corner radius; the
    // model values are then set with actions disabled, so the implicit animations switched on in
    // the constructor add nothing for these keys.
    if (animated) {
        const auto timing = platform::TimingFunction::easeInEaseOut();
        const auto animate = [&](const QString& keyPath, const platform::AnimationValue& to) {
            platform::BasicAnimation animation(keyPath);
            animation.setToValue(to);
            animation.setDuration(kDotDuration);
            animation.setTimingFunction(timing);
            dotLayer_.add(animation, keyPath);
        };
        animate(QStringLiteral("bounds"), bounds);
        animate(QStringLiteral("position"), centre);
        animate(QStringLiteral("cornerRadius"), radius);
    }
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    dotLayer_.setBounds(bounds);
    dotLayer_.setPosition(centre);
    dotLayer_.setCornerRadius(radius);
}

void PageIndicatorButton::setHovered(bool hovered)
{
    isHovered_ = hovered;
    updateDotAppearance(true);
}

void PageIndicatorButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    updateDotAppearance(false);
}

void PageIndicatorButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void PageIndicatorButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void PageIndicatorButton::paintEvent(QPaintEvent*)
{
    // Painting uses the presentation state, so frames drawn mid-animation show the in-between size
    // and colour.
    const platform::LayerState shown = dotLayer_.presentation();
    if (shown.bounds.isEmpty() || !shown.backgroundColor.isValid()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The layer's frame is y-up in the button's coordinates, so it is flipped against the button's
    // own height.
    const QRectF dot = toWidgetRect(shown.frame(), height());
    // A faint dark halo keeps the dots readable over a light wallpaper without the pill.
    painter.setBrush(QColor(0, 0, 0, 28));
    // The halo is 0.75 points larger than the dot on every side, in black at alpha 28 of 255.
    painter.drawEllipse(dot.adjusted(-0.75, -0.75, 0.75, 0.75));
    painter.setBrush(shown.backgroundColor);
    // The radius is capped at half the smaller side of the converted rectangle, so an in-flight
    // radius larger than the dot cannot distort it.
    const qreal radius = std::min<qreal>(shown.cornerRadius, std::min(dot.width(), dot.height()) / 2.0);
    painter.drawRoundedRect(dot, radius, radius);
}

// MARK: - Indicator

LaunchpadPageIndicatorView::LaunchpadPageIndicatorView(QWidget* parent)
    : QWidget(parent), glassView_(new GlassEffectView(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    glassView_->setCornerRadius(PageIndicatorGeometry::glassCornerRadius);
    glassView_->setTintColor(AssetCatalog::colorNamed(QStringLiteral("SearchGlassTint")));
    // The pill starts invisible and appears only through animateGlassAlpha() on pointer entry.
    glassView_->setAlpha(0.0);
    // The pill sees no clicks: they belong to the dots or pass to the grid.
    glassView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With no buttons yet, this gives the view width 0 and height 24.
    resize(sizeHint());
}

QSize LaunchpadPageIndicatorView::sizeHint() const
{
    // The size follows the dots actually shown, not the total page count, so a windowed row stays
    // within the available width.
    return PageIndicatorGeometry::intrinsicSize(int(buttons_.size())).toSize();
}

void LaunchpadPageIndicatorView::updatePages(int total, int current)
{
    // A current page is stored as given, even outside the pages; then no dot matches it in
    // showPages().
    totalPages_ = total >= 1 ? total : 0;
    currentPage_ = current;
    showPages();
}

void LaunchpadPageIndicatorView::setAvailableWidth(int width)
{
    // An unchanged width would only repeat the same window and layout.
    if (width == availableWidth_) {
        return;
    }
    availableWidth_ = width;
    showPages();
}

void LaunchpadPageIndicatorView::showPages()
{
    const int capacity = PageIndicatorGeometry::dotCapacity(availableWidth_);
    const int shown = std::min(totalPages_, capacity);
    // The previous start is passed back in, so the window moves only when the current page leaves
    // its spared interior.
    windowStart_ = PageIndicatorGeometry::windowStart(totalPages_, currentPage_, capacity, windowStart_);
    // Buttons are rebuilt and the view resized only when the count changes; paging alone only
    // retags and restyles the existing dots.
    if (buttons_.size() != shown) {
        rebuildDots(shown);
        fitToContent();
    }
    for (qsizetype j = 0; j < buttons_.size(); ++j) {
        PageIndicatorButton* button = buttons_[j];
        const int page = windowStart_ + int(j);
        button->setTag(page);
        // Example: ten pages shown through pages 1–5: the first dot (page 1 > 0) and the last dot
        // (page 5 < 9) are drawn small, marking pages beyond either end.
        button->setContinued((j == 0 && page > 0) || (j == buttons_.size() - 1 && page < totalPages_ - 1));
        const bool active = page == currentPage_;
        button->setActive(active);
        // The colour change goes through the layer's implicit animation, while updateDotAppearance
        // animates size and place explicitly.
        button->dotLayer().setBackgroundColor(dotColor(active));
        button->updateDotAppearance(true);
    }
}

void LaunchpadPageIndicatorView::rebuildDots(int count)
{
    // The dots of pages that are still there stay: a search over thousands of applications
    // changes the page count by a hundred at a keystroke, and the dots beyond are all that
    // changes. A dot's click may be what changed the page count: it is still being delivered to
    // that dot, which therefore goes only once the event loop is back.
    while (buttons_.size() > count) {
        PageIndicatorButton* button = buttons_.takeLast();
        // Disconnecting first means a click still queued for a departing dot can no longer reach
        // handleIndicatorClick.
        button->disconnect(this);
        button->hide();
        button->deleteLater();
    }
    for (int j = int(buttons_.size()); j < count; ++j) {
        // The initial tag is only a placeholder; showPages() sets each tag from the window right
        // after the rebuild.
        auto* button = new PageIndicatorButton(j, this);
        // The page a dot stands for moves with the window: the click asks for the one it shows now.
        connect(button, &QAbstractButton::clicked, this, [this, button] { handleIndicatorClick(button->tag()); });
        button->show();
        buttons_.append(button);
    }
    // Existing dots are moved too, because the gaps depend on the new count.
    layoutDots();
}

void LaunchpadPageIndicatorView::fitToContent()
{
    // updateGeometry() tells a managing layout that sizeHint() changed; only a view placed by hand
    // is moved here.
    updateGeometry();
    if (!parentWidget() || parentWidget()->layout()) {
        return;
    }
    // The grid pins the row by its horizontal centre and its bottom edge; a new width keeps both.
    const QRect old = geometry();
    const QSize size = sizeHint();
    // Example: an 86 × 24 view at (100, 500) growing to 106 points wide moves to x = 100 + (86 −
    // 106) / 2 = 90, and its y is unchanged because the height stays 24.
    setGeometry(old.x() + (old.width() - size.width()) / 2, old.y() + old.height() - size.height(), size.width(),
                size.height());
}

void LaunchpadPageIndicatorView::layoutDots()
{
    // The pill always fills the whole view, under the dots.
    glassView_->setGeometry(rect());
    const std::vector<QRectF> frames = PageIndicatorGeometry::buttonFrames(int(buttons_.size()), QSizeF(size()));
    for (std::size_t j = 0; j < frames.size(); ++j) {
        // buttonFrames returns exactly one frame per button, so the index into buttons_ stays in
        // range.
        buttons_[qsizetype(j)]->setGeometry(toWidgetRect(frames[j], height()).toRect());
    }
}

void LaunchpadPageIndicatorView::handleIndicatorClick(int tag)
{
    // An unset callback makes a click do nothing.
    if (onSelectPage) {
        onSelectPage(tag);
    }
}

void LaunchpadPageIndicatorView::animateGlassAlpha(double target)
{
    platform::Layer& layer = glassView_->layer();
    platform::BasicAnimation fade(QStringLiteral("opacity"));
    // Starting from the presented opacity lets a leave during a half-finished fade-in turn back
    // from where the pill is seen.
    fade.setFromValue(layer.presentation().opacity);
    fade.setToValue(target);
    fade.setDuration(kGlassFadeDuration);
    fade.setTimingFunction(platform::TimingFunction::easeInEaseOut());
    layer.add(fade, QStringLiteral("opacity"));
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    // The model opacity is set with actions disabled, so the explicit fade is the only animation
    // for this change.
    layer.setOpacity(target);
}

void LaunchpadPageIndicatorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDots();
}

void LaunchpadPageIndicatorView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    animateGlassAlpha(1.0);
}

void LaunchpadPageIndicatorView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    animateGlassAlpha(0.0);
}

} // namespace ambrix
