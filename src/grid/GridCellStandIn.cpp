/*
 * A grid cell widget that paints its group's first display icon and its title, tracks pressed,
 * highlight and uninstall flags, and opens the group's first application when a left click is
 * released inside it. The icon comes at once from AppIconRepository's cache, or from an
 * asynchronous load tagged with a token so that only the newest request lands. applyGroup swaps
 * the group and reloads the icon only when the first application's URL changes. prepareForReuse
 * clears the drag and press flags before the cell is used again.
 */
#include "grid/GridCellStandIn.h"

#include "app/LaunchpadConfig.h"
#include "app/LauncherWindow.h"
#include "catalog/AppIconRepository.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace ambrix {

GridCellStandIn::GridCellStandIn(const LaunchpadGroupPtr& group, QWidget* parent) : QWidget(parent), group_(group)
{
    setAttribute(Qt::WA_NoSystemBackground);
    loadIcon(false);
}

void GridCellStandIn::applyGroup(const LaunchpadGroupPtr& group)
{
    // A null group, or the same group pointer, changes nothing.
    if (!group || group == group_) {
        return;
    }
    // An empty app list on either side counts as a different first app, so the icon is reloaded.
    const bool sameFirstApp = !group->apps().isEmpty() && !group_->apps().isEmpty()
                              && group->apps().first()->url() == group_->apps().first()->url();
    group_ = group;
    if (!sameFirstApp) {
        loadIcon(false);
    }
    update();
}

void GridCellStandIn::setIsHighlight(bool on)
{
    if (isHighlight_ != on) {
        isHighlight_ = on;
        updateVisualState();
    }
}

void GridCellStandIn::setIsPressed(bool on)
{
    if (isPressed_ != on) {
        isPressed_ = on;
        updateVisualState();
    }
}

void GridCellStandIn::setIsUninstallMode(bool on)
{
    if (isUninstallMode_ != on) {
        isUninstallMode_ = on;
        updateJiggle();
        updateVisualState();
    }
}

void GridCellStandIn::setItemSide(double side)
{
    // A side of 0 or less makes paintEvent size the icon from the cell itself.
    if (itemSide_ != side) {
        itemSide_ = side;
        update();
    }
}

void GridCellStandIn::prepareForReuse()
{
    // Only the drag and press flags are reset; uninstall mode and the item side carry over, and no
    // repaint is requested.
    draggingDelegate_ = nullptr;
    isHighlight_ = false;
    isPressed_ = false;
    isDragging_ = false;
}

void GridCellStandIn::performPrimaryAction(IconPrimaryActionSource)
{
    // The count also grows for folders and empty groups, where nothing opens.
    ++primaryActions_;
    if (group_->isFolder() || group_->apps().isEmpty()) {
        return;
    }
    // The launcher hides first; the application opens once it has gone.
    const LaunchpadAppPtr app = group_->apps().first();
    // Without an installed launcher window, the application opens at once.
    if (LauncherWindow::isInstalled()) {
        LauncherWindow::shared().dismissLauncher([app] { app->open(); });
    } else {
        app->open();
    }
}

void GridCellStandIn::reloadIcon(const QList<QUrl>& urls)
{
    // An empty url list always reloads. Otherwise the icon reloads only when one of the group's
    // apps has a key among the given ones, and at most once per call.
    const QSet<QString> keys = AppIconRepository::iconKeys(urls);
    for (const LaunchpadAppPtr& app : group_->apps()) {
        if (urls.isEmpty() || keys.contains(AppIconRepository::iconKey(*app))) {
            loadIcon(true);
            return;
        }
    }
}

void GridCellStandIn::loadIcon(bool forceReload)
{
    const QList<LaunchpadAppPtr> apps = group_->displayApps();
    // A group with nothing to show clears the icon, so no stale picture remains.
    if (apps.isEmpty()) {
        icon_ = QImage();
        return;
    }
    AppIconRepository& icons = AppIconRepository::shared();
    // A forced reload skips the cache.
    if (!forceReload) {
        const QImage cached = icons.cachedIcon(*apps.first());
        if (!cached.isNull()) {
            icon_ = cached;
            return;
        }
    }
    // Only the newest request may set the icon: a late one for a replaced group is dropped.
    const quint64 token = ++iconToken_;
    QPointer<GridCellStandIn> weakSelf(this);
    icons.loadIcon(*apps.first(), forceReload, [weakSelf, token](const QImage& image) {
        // E.g. when loads 4 and then 5 are started, a late result for 4 is dropped because the
        // token is now 5.
        if (weakSelf && weakSelf->iconToken_ == token) {
            weakSelf->icon_ = image;
            weakSelf->update();
        }
    });
}

void GridCellStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // E.g. with no item side set, a 100 × 120 cell gets side 60 at (20, 18), which leaves 24 below
    // the icon for the title.
    const double side = itemSide_ > 0 ? itemSide_ : std::min(width(), height()) * 0.6;
    const QRectF iconRect((width() - side) / 2, std::max(0.0, (height() - side - 24) / 2), side, side);
    // The plate reaches 8 past the icon with radius 18; pressed (alpha 70) is brighter than
    // highlighted (alpha 50).
    if (isHighlight_ || isPressed_) {
        QPainterPath plate;
        plate.addRoundedRect(iconRect.adjusted(-8, -8, 8, 8), 18, 18);
        painter.fillPath(plate, QColor(255, 255, 255, isPressed_ ? 70 : 50));
    }
    if (!icon_.isNull()) {
        painter.drawImage(iconRect, icon_);
    }
    const QFont& font = LaunchpadConfig::labelFont();
    painter.setFont(font);
    const QRectF titleRect(2, iconRect.bottom() + 6, width() - 4, QFontMetricsF(font).height() + 2);
    // The title is elided in the middle to the cell's width less 2 on each side.
    const QString title = QFontMetricsF(font).elidedText(group_->displayTitle(), Qt::ElideMiddle, titleRect.width());
    // A faint copy drawn 1 lower first serves as a shadow under the white text.
    painter.setPen(QColor(0, 0, 0, 66));
    painter.drawText(titleRect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, title);
    painter.setPen(Qt::white);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, title);
}

void GridCellStandIn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setIsPressed(true);
        // Accepting the press makes this widget receive the matching release.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void GridCellStandIn::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only if this cell saw the press, and the action fires only when the release
    // lands inside the cell, so dragging off cancels it.
    if (event->button() == Qt::LeftButton && isPressed_) {
        setIsPressed(false);
        if (rect().contains(event->position().toPoint())) {
            performPrimaryAction(IconPrimaryActionSource::pointer);
        }
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace ambrix
