// The background menu (a right-click or Meta-click on the grid, or the search bar's settings
// button) and the application commands it runs: settings, sort key and order, browsing style,
// update check, restart and quit.
#include "grid/LaunchpadContentView.h"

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

#include <QActionGroup>
#include <QApplication>
#include <QMenu>

namespace ambrix {

namespace {

// The orders offered for a sort key, the first also chosen when the key itself is picked.
QList<SortOrderType> ordersFor(SortByType key)
{
    // Custom order gets no submenu. Its empty list makes the menu builder skip the submenu and the
    // sort-key handler keep the stored order. Name starts ascending, while added and opened start
    // descending.
    switch (key) {
    case SortByType::name: return {SortOrderType::ascending, SortOrderType::descending};
    case SortByType::added:
    case SortByType::opened: return {SortOrderType::descending, SortOrderType::ascending};
    case SortByType::custom: return {};
    }
    // Only a value outside the listed cases reaches this line, and it is treated like custom.
    return {};
}

// The heading takes the menu's own font family at a fixed 11-pixel size and normal weight, so it
// reads smaller than the items under it.
QAction* addHeading(QMenu* menu, const QString& title)
{
    QAction* heading = menu->addAction(title);
    QFont font = menu->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    heading->setFont(font);
    // A label over the items below it, not an item of its own.
    heading->setEnabled(false);
    return heading;
}

} // namespace

// The default wiring sends each command to a shared instance. A view may replace any of them, and
// the handlers at the end of this file skip any command that is left empty.
LaunchpadContentView::Commands LaunchpadContentView::Commands::standard()
{
    Commands commands;
    commands.checkForUpdates = [] { UpdateManager::shared().checkForUpdates(); };
    commands.newVersion = [] { return UpdateManager::shared().newVersion(); };
    commands.restart = [] { ApplicationRestart::standard().run(); };
    commands.quit = [] { QApplication::quit(); };
    // When no preferences window is installed, show and close do nothing and the visibility check
    // reports false.
    commands.openPreferences = [] {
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

// A fresh menu is built on each call and parented to the view, so Qt deletes it with the view.
// Every action captures a QPointer instead of this, so a trigger after the view is gone does
// nothing. The check marks reflect AppState only at build time.
QMenu* LaunchpadContentView::makeBackgroundMenu()
{
    auto* menu = new LauncherMenu(this);
    menu->setTitle(QStringLiteral("BackgroundMenu"));
    QPointer<LaunchpadContentView> weakSelf(this);
    AppState& state = appState();

    QAction* settings = menu->addAction(localized("Settings", "Menu Item"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [weakSelf] {
        if (weakSelf) {
            weakSelf->openPreferences();
        }
    });
    menu->addSeparator();

    addHeading(menu, localized("Sort By", "Menu Item"));
    const SortByType sortBy = state.sortBy();
    const SortOrderType sortOrder = state.sortOrder();
    // One sort key and one browsing style at a time: each set is exclusive, shown as radio marks.
    auto* sortKeys = new QActionGroup(menu);
    sortKeys->setExclusive(true);
    // Custom comes first. A key is checked only when it is the stored one, and the exclusive group
    // keeps at most one mark.
    for (SortByType key : {SortByType::custom, SortByType::name, SortByType::added, SortByType::opened}) {
        QAction* item = menu->addAction(title(key));
        // The raw value is kept as the item's data, but the trigger passes the captured key
        // itself.
        item->setData(rawValue(key));
        item->setCheckable(true);
        item->setChecked(sortBy == key);
        sortKeys->addAction(item);
        connect(item, &QAction::triggered, this, [weakSelf, key] {
            if (weakSelf) {
                weakSelf->handleSortByMenuItem(key);
            }
        });
        // A key with orders gets a submenu attached to its own item, and that item stays checkable
        // in the key group.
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
            // An order is marked only under the active key. For example, with key added and order
            // descending, only the added submenu's descending item is checked, even though name's
            // submenu also offers descending.
            orderItem->setChecked(sortBy == key && sortOrder == order);
            connect(orderItem, &QAction::triggered, this, [weakSelf, key, order] {
                if (weakSelf) {
                    weakSelf->handleSortOrderMenuItem(key, order);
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
    // The untranslated source strings are paired with their values and localized in the loop under
    // the "Browsing Style Type" context.
    const std::pair<const char*, BrowsingStyleType> styles[] = {{"Paged", BrowsingStyleType::paged},
                                                                {"Scroll", BrowsingStyleType::scroll}};
    for (const auto& [text, value] : styles) {
        QAction* item = menu->addAction(localized(text, "Browsing Style Type"));
        const int tag = rawValue(value);
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(style == value);
        styleGroup->addAction(item);
        // The raw tag is passed rather than the enum. The handler converts it back and ignores a
        // value it cannot map.
        connect(item, &QAction::triggered, this, [weakSelf, tag] {
            if (weakSelf) {
                weakSelf->handleBrowsingStyleMenuItem(tag);
            }
        });
    }
    menu->addSeparator();

    // With no newVersion command set, the menu falls back to the plain check item.
    const NewVersion found = commands.newVersion ? commands.newVersion() : NewVersion::none();
    QAction* update = nullptr;
    if (found.available) {
        // The badged item carries the found version in its text. Either item triggers the same
        // update handler.
        update = new BadgedMenuAction(
            QCoreApplication::translate("Ambrix", qPrintable(QStringLiteral("Version ") + found.version + QStringLiteral(" Available")),
                                        "Menu Item"),
            menu);
        menu->addAction(update);
    } else {
        update = menu->addAction(localized("Check for Update", "Menu Item"));
    }
    connect(update, &QAction::triggered, this, [weakSelf] {
        if (weakSelf) {
            weakSelf->handleCheckForUpdate();
        }
    });
    menu->addSeparator();

    QAction* restart = menu->addAction(localized("Restart", "Menu Item"));
    connect(restart, &QAction::triggered, this, [weakSelf] {
        if (weakSelf) {
            weakSelf->handleRestart();
        }
    });
    QAction* quit = menu->addAction(localized("Quit", "Menu Item"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [weakSelf] {
        if (weakSelf) {
            weakSelf->handleQuit();
        }
    });
    return menu;
}

// Picking a key also resets the order to that key's first offered order, so picking added sets
// descending. Custom keeps whatever order was stored. If a delegate is attached, the data manager
// is then asked for a structural display update.
void LaunchpadContentView::handleSortByMenuItem(SortByType sortBy)
{
    AppState& state = appState();
    state.setSortBy(sortBy);
    const QList<SortOrderType> orders = ordersFor(sortBy);
    if (!orders.isEmpty()) {
        state.setSortOrder(orders.first());
    }
    if (delegate_) {
        delegate_->dataManager().publishDisplayUpdate(DisplayUpdateMode::structure);
    }
}

// Key and order are set together, so picking an order in another key's submenu also switches the
// key.
void LaunchpadContentView::handleSortOrderMenuItem(SortByType sortBy, SortOrderType order)
{
    AppState& state = appState();
    state.setSortBy(sortBy);
    state.setSortOrder(order);
    if (delegate_) {
        delegate_->dataManager().publishDisplayUpdate(DisplayUpdateMode::structure);
    }
}

// An unmapped tag leaves the state untouched and posts nothing. Unlike a sort change, this one
// notifies through the preferences channel rather than the data manager.
void LaunchpadContentView::handleBrowsingStyleMenuItem(int tag)
{
    const std::optional<BrowsingStyleType> style = enumFromRaw<BrowsingStyleType>(tag);
    if (!style) {
        return;
    }
    appState().setBrowsingStyle(*style);
    NotificationChannel::postPreferencesChanged(PreferenceModule::browsingStyle);
}

// This method and the three after it forward to the injected commands and do nothing when that
// command is unset.
void LaunchpadContentView::openPreferences()
{
    if (commands.openPreferences) {
        commands.openPreferences();
    }
}

void LaunchpadContentView::handleCheckForUpdate()
{
    if (commands.checkForUpdates) {
        commands.checkForUpdates();
    }
}

void LaunchpadContentView::handleRestart()
{
    if (commands.restart) {
        commands.restart();
    }
}

void LaunchpadContentView::handleQuit()
{
    if (commands.quit) {
        commands.quit();
    }
}

} // namespace ambrix
