/*
 * Builds and runs the badged menu row: makeBadgedMenuTitle fills in fonts, badge text and colour,
 * and BadgedMenuAction keeps one BadgedMenuTitle and gives a copy to each row widget the menu asks
 * it to create. The row lays out the title at a fixed left inset, then two blanks in the title
 * font, then the badge raised by badgeBaselineOffset; sizeHint, badgeRect and paintEvent all
 * measure with the same sum, so size, badge rectangle and drawing agree. Hover or focus drives the
 * highlight, and a left click or Return, Enter or Space closes the open menus and then triggers
 * the action.
 */
#include "app/BadgedMenuTitle.h"

#include "app/AssetCatalog.h"
#include "app/LaunchpadConfig.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ambrix {

namespace {

// Menu rows leave room on the left for check marks and icons; the badged row lines its title up
// with theirs.
constexpr qreal kLeadingInset = 28.0;
// Room after the badge; only sizeHint uses it, adding it to the requested width.
constexpr qreal kTrailingInset = 20.0;
// Space above and below the title; sizeHint adds it twice to the font's line height.
constexpr qreal kVerticalPadding = 4.0;

} // namespace

// Every badged row shares the same badge text, fonts and colour; only the title varies.
BadgedMenuTitle makeBadgedMenuTitle(const QString& title)
{
    BadgedMenuTitle result;
    result.title = title;
    result.badge = QStringLiteral("NEW");
    result.titleFont = LaunchpadConfig::systemFont(13);
    result.badgeFont = LaunchpadConfig::systemFont(10, QFont::DemiBold);
    result.badgeColor = AssetCatalog::colorNamed(QStringLiteral("NewBadge"));
    result.badgeBaselineOffset = 1.0;
    return result;
}

BadgedMenuAction::BadgedMenuAction(const QString& title, QObject* parent)
    : QWidgetAction(parent), title_(makeBadgedMenuTitle(title))
{
    // Only the plain title becomes the action's text; the badge exists only in the painted row.
    setText(title);
}

QWidget* BadgedMenuAction::createWidget(QWidget* parent)
{
    // Called each time a menu needs a row for this action; each row gets its own copy of the title
    // and a pointer back to this action, and is parented to `parent`.
    return new BadgedMenuItemWidget(this, title_, parent);
}

BadgedMenuItemWidget::BadgedMenuItemWidget(QAction* action, const BadgedMenuTitle& title, QWidget* parent)
    : QWidget(parent), action_(action), title_(title)
{
    setMouseTracking(true);
    // StrongFocus lets the row take keyboard focus, which paintEvent treats like hover and which
    // keyPressEvent needs in order to receive Return.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title.plainText());
    setAttribute(Qt::WA_Hover);
}

QSize BadgedMenuItemWidget::sizeHint() const
{
    const QFontMetricsF titleMetrics(title_.titleFont);
    const QFontMetricsF badgeMetrics(title_.badgeFont);
    // The two blanks are measured in the title font, so the badge starts after the title text plus
    // two title-font spaces; e.g. a title with blanks of 60 and a badge of 25 give 28 + 60 + 25 +
    // 20 = 133.
    const qreal width = kLeadingInset + titleMetrics.horizontalAdvance(title_.title + QStringLiteral("  ")) +
                        badgeMetrics.horizontalAdvance(title_.badge) + kTrailingInset;
    const qreal height = titleMetrics.height() + 2 * kVerticalPadding;
    // Rounded up so the row never cuts off a fraction of a pixel; e.g. 132.3 becomes 133.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QRectF BadgedMenuItemWidget::badgeRect() const
{
    const QFontMetricsF titleMetrics(title_.titleFont);
    const QFontMetricsF badgeMetrics(title_.badgeFont);
    // Centres the title's line box in the current height, then goes down by the ascent to reach
    // the baseline; e.g. height 24, line height 16 and ascent 12 give 4 + 12 = 16.
    const qreal baseline = (height() - titleMetrics.height()) / 2.0 + titleMetrics.ascent();
    const qreal x = kLeadingInset + titleMetrics.horizontalAdvance(title_.title + QStringLiteral("  "));
    const qreal badgeBaseline = baseline - title_.badgeBaselineOffset;
    // The top is the raised badge baseline minus the badge font's ascent, so the rectangle covers
    // the badge's line box where paintEvent draws it.
    return QRectF(x, badgeBaseline - badgeMetrics.ascent(), badgeMetrics.horizontalAdvance(title_.badge), badgeMetrics.height());
}

void BadgedMenuItemWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A row whose action is null or disabled never highlights, even under the pointer or with
    // focus.
    const bool enabled = action_ && action_->isEnabled();
    const bool highlighted = enabled && (hovered_ || hasFocus());
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        // Inset 4 px at the sides and 1 px at top and bottom with 4 px corners, so the highlight
        // stands clear of the row's edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 4, 4);
    }
    const QFontMetricsF titleMetrics(title_.titleFont);
    const qreal baseline = (height() - titleMetrics.height()) / 2.0 + titleMetrics.ascent();
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    painter.setFont(title_.titleFont);
    // Disabled rows take colours from the Disabled group; a highlighted row uses HighlightedText
    // so the title stays readable on the highlight.
    painter.setPen(palette().color(group, highlighted ? QPalette::HighlightedText : QPalette::WindowText));
    painter.drawText(QPointF(kLeadingInset, baseline), title_.title);
    const QRectF badge = badgeRect();
    // On the highlight the badge gives up its own colour for the highlighted-text colour; a
    // disabled row halves the badge's alpha, e.g. 1.0 becomes 0.5.
    QColor badgeColor = highlighted ? palette().color(QPalette::HighlightedText) : title_.badgeColor;
    if (!enabled) {
        badgeColor.setAlphaF(badgeColor.alphaF() * 0.5f);
    }
    painter.setFont(title_.badgeFont);
    painter.setPen(badgeColor);
    // Drawn at badge.left(), the same x that badgeRect reports.
    painter.drawText(QPointF(badge.left(), baseline - title_.badgeBaselineOffset), title_.badge);
}

void BadgedMenuItemWidget::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    // Repaints at once so the highlight follows the pointer.
    update();
    QWidget::enterEvent(event);
}

void BadgedMenuItemWidget::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void BadgedMenuItemWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release that is still inside the row activates, so dragging off the row
    // before releasing cancels; any other release goes to QWidget.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BadgedMenuItemWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BadgedMenuItemWidget::activate()
{
    if (!action_ || !action_->isEnabled()) {
        return;
    }
    // Close the menu (and any menu it opened from) first, as an ordinary menu item does.
    for (int guard = 0; guard < 16; ++guard) {
        // Closes popups from the active one outward until the active popup is no longer a QMenu;
        // the cap of 16 ends the loop even if closing leaves the same popup active.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !qobject_cast<QMenu*>(popup)) {
            break;
        }
        popup->close();
    }
    // Triggered only after the menus are closed, so the action's handler runs with no menu open.
    action_->trigger();
}

} // namespace ambrix
