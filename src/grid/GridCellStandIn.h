#pragma once

#include "app/SettingsEnums.h"
#include "catalog/LaunchpadGroup.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

namespace ambrix {

// A plain tile for the grid until the full cell exists: the group's first icon and its title, the
// keyboard highlight, and a click that opens the application. It offers the flags and calls the
// grid pushes into a cell, under the same names. Main thread only.
class GridCellStandIn : public QWidget {
    Q_OBJECT

public:
    explicit GridCellStandIn(const LaunchpadGroupPtr& group, QWidget* parent = nullptr);

    const LaunchpadGroupPtr& group() const { return group_; }
    // Takes the values of a newly published object of the same group.
    void applyGroup(const LaunchpadGroupPtr& group);

    bool isHighlight() const { return isHighlight_; }
    void setIsHighlight(bool on);
    bool isPressed() const { return isPressed_; }
    void setIsPressed(bool on);
    bool isUninstallMode() const { return isUninstallMode_; }
    void setIsUninstallMode(bool on);
    bool isSearching() const { return isSearching_; }
    void setIsSearching(bool on) { isSearching_ = on; }
    bool isDragging() const { return isDragging_; }
    void setIsDragging(bool on) { isDragging_ = on; }
    double itemSide() const { return itemSide_; }
    void setItemSide(double side);
    QObject* draggingDelegate() const { return draggingDelegate_; }
    void setDraggingDelegate(QObject* delegate) { draggingDelegate_ = delegate; }

    void updateVisualState() { update(); }
    void updateJiggle() {}
    void startJiggle() {}
    void removeAllAnimations() {}
    void prepareForReuse();
    void performPrimaryAction(IconPrimaryActionSource source);
    // Reloads the icon when one of the group's applications is in `urls` (all for an empty list).
    void reloadIcon(const QList<QUrl>& urls);

    // How many times the primary action ran (tests).
    int primaryActionCount() const { return primaryActions_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadIcon(bool forceReload);

    LaunchpadGroupPtr group_;
    QImage icon_;
    quint64 iconToken_ = 0;
    bool isHighlight_ = false;
    bool isPressed_ = false;
    bool isUninstallMode_ = false;
    bool isSearching_ = false;
    bool isDragging_ = false;
    double itemSide_ = 0.0;
    QObject* draggingDelegate_ = nullptr;
    int primaryActions_ = 0;
};

} // namespace ambrix
