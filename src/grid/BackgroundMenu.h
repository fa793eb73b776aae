#pragma once

#include "app/SettingsEnums.h"
#include "app/UpdateManager.h"

#include <functional>

class QMenu;
class QPoint;

namespace ambrix {

class LaunchpadContentView;

// The grid's background menu (a right-click or Meta-click on the grid, or the search bar's
// settings button) and the application commands it runs: settings, sort key and order, browsing
// style, update check, restart and quit. Sorting republishes the display through the grid's
// delegate; the style change is announced to the preferences' listeners.
class BackgroundMenu {
public:
    // The application commands the menu's last items run; tests replace them.
    struct Commands {
        std::function<void()> checkForUpdates;
        std::function<NewVersion()> newVersion;
        std::function<void()> restart;
        std::function<void()> quit;
        std::function<void()> openPreferences;
        std::function<void()> closePreferences;
        std::function<bool()> isPreferencesVisible;
        static Commands standard();
    };

    explicit BackgroundMenu(LaunchpadContentView& view) : view_(view) {}

    Commands commands = Commands::standard();

    // A new menu, a child of the grid.
    QMenu* make();
    // Shows a new menu at a global position; it deletes itself when closed.
    void popUp(const QPoint& globalPosition);

    void openPreferences();
    void handleSortByMenuItem(SortByType sortBy);
    void handleSortOrderMenuItem(SortByType sortBy, SortOrderType order);
    void handleBrowsingStyleMenuItem(int tag);
    void handleCheckForUpdate();
    void handleRestart();
    void handleQuit();

private:
    void publishStructure();

    LaunchpadContentView& view_;
};

} // namespace ambrix
