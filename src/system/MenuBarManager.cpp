#include "system/MenuBarManager.h"

#include "app/LauncherWindow.h"
#include "app/Localized.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace ambrix {

namespace {

// "MenuBarIcon": a three-by-three grid of rounded tiles.
QIcon menuBarIcon()
{
    constexpr int side = 64;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 238, 244));
    constexpr double tile = 16;
    constexpr double gap = 6;
    constexpr double origin = (side - 3 * tile - 2 * gap) / 2;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.drawRoundedRect(QRectF(origin + column * (tile + gap), origin + row * (tile + gap), tile, tile), 4, 4);
        }
    }
    return QIcon(pixmap);
}

} // namespace

MenuBarManager& MenuBarManager::shared()
{
    static auto* manager = new MenuBarManager;
    return *manager;
}

MenuBarManager::MenuBarManager(QObject* parent) : QObject(parent) {}

MenuBarManager::~MenuBarManager() = default;

void MenuBarManager::showStatusItem()
{
    if (shown_) {
        return;
    }
    shown_ = true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    menu_ = std::make_unique<QMenu>();
    menu_->addAction(localized("Show Ambrix", "Menu bar item"),
                     [] { LauncherWindow::shared().toggleLauncher(); });
    menu_->addAction(localized("Settings…", "Menu bar item"), [] { PreferencesWindow::shared().show(); });
    menu_->addSeparator();
    menu_->addAction(localized("Quit Ambrix", "Menu bar item"), [] { QApplication::quit(); });

    item_ = std::make_unique<QSystemTrayIcon>(menuBarIcon());
    item_->setToolTip(QStringLiteral("Ambrix"));
    item_->setContextMenu(menu_.get());
    connect(item_.get(), &QSystemTrayIcon::activated, this, [](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            LauncherWindow::shared().toggleLauncher();
        }
    });
    item_->show();
}

void MenuBarManager::hideStatusItem()
{
    shown_ = false;
    item_.reset();
    menu_.reset();
}

} // namespace ambrix
