#pragma once

// The app tile's menu in a test: a tile in a stand-in grid that hands it a display model over a
// fake store and recording stand-ins for the Dock, the Full Disk Access probe, the uninstaller's
// windows and the file manager, and a launcher whose hide ends when the test says so.

#include "CellTestSupport.h"

#include "app/AppState.h"
#include "catalog/DataManagerFixture.h"
#include "cells/AppTileMenu.h"
#include "cells/LaunchpadAppView.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace ambrix::test {

class AppTileMenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        drainMainQueue();
        AppState& state = AppState::shared();
        state.setColumnsPerPage(7);
        state.setRowsPerPage(5);
        state.setSortBy(SortByType::custom);
        state.setSortOrder(SortOrderType::ascending);

        services.dataManager = [this]() -> LaunchpadDataManager& { return data; };
        services.isAppInDock = [this](const QUrl& url) { return dock.contains(url); };
        services.addAppToDock = [this](const QUrl& url) { dock.append(url); };
        services.hasFullDiskAccess = [this] { return fullDiskAccess; };
        services.showUninstaller = [this](const LaunchpadAppPtr& app, const QImage& icon) {
            uninstallerShown.append({app, icon});
        };
        services.showPermissions = [this] { ++permissionsShown; };
        services.revealInFileManager = [this](const QString& path, std::function<void(const QString&)> failed) {
            revealed.append(path);
            if (!fileManagerError.isEmpty()) {
                failed(fileManagerError);
            }
        };
        services.showItemProperties = [this](const QString& path, std::function<void(const QString&)> failed) {
            infoShown.append(path);
            if (!fileManagerError.isEmpty()) {
                failed(fileManagerError);
            }
        };
        services.showAlert = [this](const QString& title, const QString& message) { alerts.append({title, message}); };
        grid.services = services;
    }

    void TearDown() override { drainMainQueue(); }

    // Makes `groups` the display model's arrangement, as a load from the store would.
    void loadGroups(QList<LaunchpadGroupPtr> groups)
    {
        store.load = {std::move(groups), true};
        data.reloadFromStore();
        drainMainQueue();
        store.writeBacks.clear();
        store.calls.clear();
    }

    std::unique_ptr<LaunchpadAppView> makeTile(const LaunchpadGroupPtr& group)
    {
        auto tile = std::make_unique<LaunchpadAppView>(group, &grid);
        tile->resize(100, 100);
        tile->layoutTile();
        return tile;
    }

    std::unique_ptr<QMenu> menuOf(LaunchpadAppView& tile) { return std::unique_ptr<QMenu>(tile.buildAppMenu()); }

    static QAction* item(QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }

    // The menu's items in order: "-" for a separator, a disabled item in brackets.
    static QStringList describeMenu(const QMenu& menu)
    {
        QStringList items;
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator()) {
                items.append(QStringLiteral("-"));
            } else {
                items.append(action->isEnabled() ? action->text() : QLatin1Char('(') + action->text() + QLatin1Char(')'));
            }
        }
        return items;
    }

    FakeCatalogStore store;
    LaunchpadDataManager data{store, AppState::shared()};
    // What the tiles' grid hands them: a test's own grid takes these too.
    AppTileServices services = AppTileServices::standard();
    // The grid of makeTile's tiles; it outlives them.
    GridStub grid;
    CellIconFixture icons;
    FakeLauncherWindow launcher{{.visible = true}};
    ScopedLauncherWindow launcherScope{launcher};

    QList<QUrl> dock;
    bool fullDiskAccess = true;
    QList<std::pair<LaunchpadAppPtr, QImage>> uninstallerShown;
    int permissionsShown = 0;
    QStringList revealed;
    QStringList infoShown;
    // When set, the file manager's actions fail with this reason.
    QString fileManagerError;
    QList<std::pair<QString, QString>> alerts;
};

} // namespace ambrix::test
