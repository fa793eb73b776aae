/*
 * Sets up a content view over a data manager and its fake store, with the fixture as the view's
 * delegate. SetUp fixes the shared app state, installs the fake launcher, sends each data change
 * into the view and records background menu commands in a list. TearDown takes that wiring apart
 * again, because the app state and the installed launcher outlive the test. Tests feed groups
 * through load or loadGroups, which drain the main queue so the view has applied the update before
 * pages are read back.
 */
#pragma once

// A grid on a fixed 1000 × 700 screen, fed by a display model over a fake store, with a fake
// launcher window that records its hides.
#include "app/AppState.h"
#include "app/LauncherWindow.h"
#include "catalog/DataManagerFixture.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadSearchView.h"
#include "controls/LaunchpadTextField.h"
#include "support/FakeLauncherWindow.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ambrix::test {

class ContentViewFixture : public ::testing::Test, public LaunchpadContentDelegate {
protected:
    static constexpr int width = 1000;
    static constexpr int height = 700;

    void SetUp() override
    {
        // Runs work left on the main queue before this test changes the shared settings.
        drainMainQueue();
        AppState& state = AppState::shared();
        // The smallest grid the settings allow: sixteen tiles a page.
        state.setColumnsPerPage(4);
        state.setRowsPerPage(4);
        state.setSortBy(SortByType::custom);
        state.setBrowsingStyle(BrowsingStyleType::paged);
        state.setIsHideDock(false);
        LauncherWindow::install(&launcher);
        // Each published update goes straight to the view, so the grid follows the model.
        data.setDidDataChange([this](const LaunchpadDisplayUpdate& update) { view.applyDisplayUpdate(update); });
        view.setDelegate(this);
        // Every lookup gets the same fixed screen, and its visible frame equals the full frame, so
        // no area is reserved.
        view.screenLookup = [](const QWidget*) {
            platform::ScreenInfo screen;
            screen.frame = QRectF(0, 0, width, height);
            screen.visibleFrame = screen.frame;
            return std::optional<platform::ScreenInfo>(screen);
        };
        view.backgroundMenu().commands.quit = [this] { commands.append(QStringLiteral("quit")); };
        view.backgroundMenu().commands.restart = [this] { commands.append(QStringLiteral("restart")); };
        view.backgroundMenu().commands.openPreferences = [this] { commands.append(QStringLiteral("preferences")); };
        view.backgroundMenu().commands.closePreferences = [this] { commands.append(QStringLiteral("close preferences")); };
        // These two read the fields each time they are called, so a test can change them after
        // SetUp.
        view.backgroundMenu().commands.isPreferencesVisible = [this] { return preferencesVisible; };
        view.backgroundMenu().commands.checkForUpdates = [this] { commands.append(QStringLiteral("update")); };
        view.backgroundMenu().commands.newVersion = [this] { return newVersion; };
        view.resize(width, height);
        // Runs after the resize, so cell frames are worked out for 1000 × 700.
        view.updateGridLayout();
    }

    void TearDown() override
    {
        // Cleared first, so nothing published during teardown reaches the view while it is being
        // unwired.
        data.setDidDataChange({});
        view.setDelegate(nullptr);
        LauncherWindow::install(nullptr);
        // Some tests switch to the scrolling style, and this shared setting would otherwise carry
        // into the next test.
        AppState::shared().setBrowsingStyle(BrowsingStyleType::paged);
        drainMainQueue();
    }

    LaunchpadDataManager& dataManager() override { return data; }

    // What the search field hands over once its debounce has run out.
    void search(const QString& query, const QString& previous)
    {
        view.searchView()->inputField()->setStringValue(query);
        // Calls the debounced handler directly, so no timer has to run out.
        view.searchView()->onDebouncedQueryChanged(query, previous);
    }

    // Groups named by their identifiers, `pages[p]` on page p.
    void load(const QList<QStringList>& pages)
    {
        QList<LaunchpadGroupPtr> groups;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            for (qsizetype i = 0; i < pages[p].size(); ++i) {
                // Page p and slot i. For example, {{"a", "b"}, {"c"}} puts a at 0.0, b at 0.1 and
                // c at 1.0.
                groups.append(single(pages[p][i], static_cast<int>(p), static_cast<int>(i)));
            }
        }
        loadGroups(groups);
    }

    void loadGroups(const QList<LaunchpadGroupPtr>& groups)
    {
        store.load = {groups, true};
        data.reloadFromStore();
        drainMainQueue();
    }

    QStringList titlesOfPage(int page) const
    {
        QStringList titles;
        // value() gives an empty list for a page that does not exist, so that page yields no
        // titles.
        for (const LaunchpadGroupView* cell : view.pageGroupViews().value(page)) {
            titles.append(cell->group()->id());
        }
        return titles;
    }

    FakeLauncherWindow launcher{{.visible = true, .hidesAtOnce = true}};
    FakeCatalogStore store;
    // Built over store, which must stay declared above it so it is constructed first.
    LaunchpadDataManager data{store, AppState::shared()};
    LaunchpadContentView view;
    QStringList commands;
    bool preferencesVisible = false;
    NewVersion newVersion;
};

} // namespace ambrix::test
