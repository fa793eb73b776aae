/*
 * Builds the grid's background menu and runs what its items pick. make() assembles a new menu on
 * each call, marking the current sort key, sort order and browsing style read from AppState. Each
 * action holds only a guarded pointer to the view and calls back into the view's backgroundMenu()
 * handlers. The sort handlers write AppState and ask the view delegate's data manager for a
 * structure display update; the style handler writes AppState and posts a preferences-changed
 * notice. Application-wide actions go through the Commands functions, each skipped when empty.
 */
#include "grid/BackgroundMenu.h"

#include "app/AppState.h"
#include "app/BadgedMenuTitle.h"
#include "app/LauncherMenu.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "app/UpdateManager.h"
#include "catalog/LaunchpadDataManager.h"
#include "grid/ApplicationRestart.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>

namespace ambrix {

namespace {

// The orders offered for a sort key, the first also chosen when the key itself is picked.
QList<SortOrderType> ordersFor(SortByType key)
{
    switch (key) {
    case SortByType::name: return {SortOrderType::ascending, SortOrderType::descending};
    case SortByType::added:
    case SortByType::opened: return {SortOrderType::descending, SortOrderType::ascending};
    case SortByType::custom: return {};
    }
    // Reached only for a value outside the listed keys, which then gets no order submenu.
    return {};
}

QAction* addHeading(QMenu* menu, const QString& title)
{
    QAction* heading = menu->addAction(title);
    QFont font = menu->font();
    // Headings use a smaller, normal-weight font than the menu's items.
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    heading->setFont(font);
    // A label over the items below it, not an item of its own.
    heading->setEnabled(false);
    return heading;
}

} // namespace

BackgroundMenu::Commands BackgroundMenu::Commands::standard()
{
    Commands commands;
    commands.checkForUpdates = [] { UpdateManager::shared().checkForUpdates(); };
    commands.newVersion = [] { return UpdateManager::shared().newVersion(); };
    commands.restart = [] { ApplicationRestart::standard().run(); };
    commands.quit = [] { QApplication::quit(); };
    commands.openPreferences = [] {
        // Each preferences command does nothing until the preferences window is installed.
        if (PreferencesWindow::isInstalled()) {
            PreferencesWindow::shared().show();
        }
    };
    commands.closePreferences = [] {
        if (PreferencesWindow::isInstalled()) {
            PreferencesWindow::shared().close();
        }
    };
    commands.isPreferencesVisible = [] {
        return PreferencesWindow::isInstalled() && PreferencesWindow::shared().isVisible();
    };
    return commands;
}

QMenu* BackgroundMenu::make()
{
    // Parented to the view, so a menu that is not deleted on close still goes with the view.
    auto* menu = new LauncherMenu(&view_);
    menu->setTitle(QStringLiteral("BackgroundMenu"));
    // The actions may fire after the view is gone, so each handler checks this guarded pointer
    // first; using the view as the connection context also cuts the connection when the view is
    // destroyed.
    QPointer<LaunchpadContentView> weakSelf(&view_);
    AppState& state = AppState::shared();

    QAction* settings = menu->addAction(localized("Settings", "Menu Item"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &view_, [weakSelf] {
        if (weakSelf) {
            weakSelf->backgroundMenu().openPreferences();
        }
    });
    menu->addSeparator();

    addHeading(menu, localized("Sort By", "Menu Item"));
    const SortByType sortBy = state.sortBy();
    const SortOrderType sortOrder = state.sortOrder();
    // One sort key and one browsing style at a time: each set is exclusive, shown as radio marks.
    auto* sortKeys = new QActionGroup(menu);
    sortKeys->setExclusive(true);
    // Custom comes first and gets no submenu, because ordersFor gives it no orders.
    for (SortByType key : {SortByType::custom, SortByType::name, SortByType::added, SortByType::opened}) {
        QAction* item = menu->addAction(title(key));
        item->setData(rawValue(key));
        item->setCheckable(true);
        item->setChecked(sortBy == key);
        sortKeys->addAction(item);
        QObject::connect(item, &QAction::triggered, &view_, [weakSelf, key] {
            if (weakSelf) {
                weakSelf->backgroundMenu().handleSortByMenuItem(key);
            }
        });
        const QList<SortOrderType> orders = ordersFor(key);
        if (orders.isEmpty()) {
            continue;
        }
        auto* submenu = new LauncherMenu(title(key), menu);
        auto* orderGroup = new QActionGroup(submenu);
        orderGroup->setExclusive(true);
        for (SortOrderType order : orders) {
            QAction* orderItem = submenu->addAction(title(order, key));
            orderItem->setCheckable(true);
            orderGroup->addAction(orderItem);
            // An order is marked only under the current key: with added sorted descending, only
            // the descending item under added is checked, and name's items carry no mark.
            orderItem->setChecked(sortBy == key && sortOrder == order);
            QObject::connect(orderItem, &QAction::triggered, &view_, [weakSelf, key, order] {
                if (weakSelf) {
                    weakSelf->backgroundMenu().handleSortOrderMenuItem(key, order);
                }
            });
        }
        item->setMenu(submenu);
    }
    menu->addSeparator();

    addHeading(menu, localized("Browsing Style", "Menu Item"));
    const BrowsingStyleType style = state.browsingStyle();
    auto* styleGroup = new QActionGroup(menu);
    styleGroup->setExclusive(true);
    const std::pair<const char*, BrowsingStyleType> styles[] = {{"Paged", BrowsingStyleType::paged},
                                                                {"Scroll", BrowsingStyleType::scroll}};
    for (const auto& [text, value] : styles) {
        QAction* item = menu->addAction(localized(text, "Browsing Style Type"));
        // The style is passed as its raw tag and turned back by handleBrowsingStyleMenuItem, which
        // ignores a tag that names no style.
        const int tag = rawValue(value);
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(style == value);
        styleGroup->addAction(item);
        QObject::connect(item, &QAction::triggered, &view_, [weakSelf, tag] {
            if (weakSelf) {
                weakSelf->backgroundMenu().handleBrowsingStyleMenuItem(tag);
            }
        });
    }
    menu->addSeparator();

    // Without a newVersion command, the menu acts as if no update is available.
    const NewVersion found = commands.newVersion ? commands.newVersion() : NewVersion::none();
    QAction* update = nullptr;
    if (found.available) {
        // An available version gets a badged item whose title embeds the version text; either item
        // runs the same update check.
        update = new BadgedMenuAction(
            QCoreApplication::translate("Ambrix", qPrintable(QStringLiteral("Version ") + found.version + QStringLiteral(" Available")),
                                        "Menu Item"),
            menu);
        menu->addAction(update);
    } else {
        update = menu->addAction(localized("Check for Update", "Menu Item"));
    }
    QObject::connect(update, &QAction::triggered, &view_, [weakSelf] {
        if (weakSelf) {
            weakSelf->backgroundMenu().handleCheckForUpdate();
        }
    });
    menu->addSeparator();

    QAction* restart = menu->addAction(localized("Restart", "Menu Item"));
    QObject::connect(restart, &QAction::triggered, &view_, [weakSelf] {
        if (weakSelf) {
            weakSelf->backgroundMenu().handleRestart();
        }
    });
    QAction* quit = menu->addAction(localized("Quit", "Menu Item"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &view_, [weakSelf] {
        if (weakSelf) {
            weakSelf->backgroundMenu().handleQuit();
        }
    });
    return menu;
}

void BackgroundMenu::handleSortByMenuItem(SortByType sortBy)
{
    AppState& state = AppState::shared();
    state.setSortBy(sortBy);
    const QList<SortOrderType> orders = ordersFor(sortBy);
    if (!orders.isEmpty()) {
        // Choosing a key resets its order to the first one offered: name goes ascending, added and
        // opened go descending, and custom keeps the stored order.
        state.setSortOrder(orders.first());
    }
    publishStructure();
}

void BackgroundMenu::handleSortOrderMenuItem(SortByType sortBy, SortOrderType order)
{
    AppState& state = AppState::shared();
    // An order item sets its key too, since it may belong to a key that is not the current one.
    state.setSortBy(sortBy);
    state.setSortOrder(order);
    publishStructure();
}

void BackgroundMenu::handleBrowsingStyleMenuItem(int tag)
{
    // A tag that maps to no style is dropped without changing the state or posting a notice.
    const std::optional<BrowsingStyleType> style = enumFromRaw<BrowsingStyleType>(tag);
    if (!style) {
        return;
    }
    AppState::shared().setBrowsingStyle(*style);
    NotificationChannel::postPreferencesChanged(PreferenceModule::browsingStyle);
}

void BackgroundMenu::popUp(const QPoint& globalPosition)
{
    QMenu* menu = make();
    // Each pop-up is a new menu that deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void BackgroundMenu::publishStructure()
{
    // With no delegate, the new sort is stored in AppState but no display update is published.
    if (LaunchpadContentDelegate* delegate = view_.delegate()) {
        delegate->dataManager().publishDisplayUpdate(DisplayUpdateMode::structure);
    }
}

void BackgroundMenu::openPreferences()
{
    // Each command forwarder does nothing when its function is empty.
    if (commands.openPreferences) {
        commands.openPreferences();
    }
}

void BackgroundMenu::handleCheckForUpdate()
{
    if (commands.checkForUpdates) {
        commands.checkForUpdates();
    }
}

void BackgroundMenu::handleRestart()
{
    if (commands.restart) {
        commands.restart();
    }
}

void BackgroundMenu::handleQuit()
{
    if (commands.quit) {
        commands.quit();
    }
}

} // namespace ambrix
