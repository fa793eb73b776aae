/*
 * Builds the services an app tile's menu relies on and the state the menu is built from.
 * standard() wires the shared display model, the platform's file manager calls and a warning
 * alert, and leaves the Dock and uninstaller members doing nothing. completed() fills each empty
 * member of a caller's set from one static copy of those defaults. make() takes the group's first
 * application, finds the folder holding it with folderContainingApp and lists the other folders
 * with moveTargetFolders, sorted by a localized key.
 */
#include "cells/AppTileMenu.h"

#include "catalog/LaunchpadDataManager.h"
#include "catalog/LocalizedCompare.h"
#include "platform/workspace/FileManagerReveal.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>

namespace ambrix {

AppTileServices AppTileServices::standard()
{
    AppTileServices services;
    services.dataManager = []() -> LaunchpadDataManager& { return LaunchpadDataManager::shared(); };
    // With these defaults no application is ever in the Dock, adding one does nothing, and Full
    // Disk Access always reads as granted.
    services.isAppInDock = [](const QUrl&) { return false; };
    services.addAppToDock = [](const QUrl&) {};
    services.hasFullDiskAccess = [] { return true; };
    services.showUninstaller = [](const LaunchpadAppPtr&, const QImage&) {};
    services.showPermissions = [] {};
    // Both file manager calls pass the failure callback on unchanged; an error comes back through
    // it, not as a return value.
    services.revealInFileManager = [](const QString& path, std::function<void(const QString&)> failed) {
        platform::showItemInFileManager(path, std::move(failed));
    };
    services.showItemProperties = [](const QString& path, std::function<void(const QString&)> failed) {
        platform::showItemPropertiesInFileManager(path, std::move(failed));
    };
    services.showAlert = [](const QString& title, const QString& message) {
        // Allocated on the heap and shown without exec(), so the lambda returns at once;
        // WA_DeleteOnClose frees the box when it is dismissed, and plain text keeps markup
        // characters in a name or path from being read as rich text.
        auto* alert = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), title);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setTextFormat(Qt::PlainText);
        alert->setInformativeText(message);
        // The path can be copied from the alert.
        alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
        alert->addButton(QMessageBox::Ok);
        alert->show();
        alert->raise();
        alert->activateWindow();
    };
    return services;
}

const AppTileServices& AppTileServices::standardServices()
{
    // A function-local static is built once, on the first call, and the reference it returns stays
    // valid for the rest of the program.
    static const AppTileServices services = standard();
    return services;
}

AppTileServices AppTileServices::completed() const
{
    // Works on a copy, so the services it is called on stay as they were.
    AppTileServices services = *this;
    const AppTileServices& fallback = standardServices();
    // One generic lambda serves every std::function member: an empty one tests false and takes the
    // standard member, while a set one is kept even if it does nothing.
    const auto fill = [](auto& member, const auto& standardMember) {
        if (!member) {
            member = standardMember;
        }
    };
    fill(services.dataManager, fallback.dataManager);
    fill(services.isAppInDock, fallback.isAppInDock);
    fill(services.addAppToDock, fallback.addAppToDock);
    fill(services.hasFullDiskAccess, fallback.hasFullDiskAccess);
    fill(services.showUninstaller, fallback.showUninstaller);
    fill(services.showPermissions, fallback.showPermissions);
    fill(services.revealInFileManager, fallback.revealInFileManager);
    fill(services.showItemProperties, fallback.showItemProperties);
    fill(services.showAlert, fallback.showAlert);
    return services;
}

AppTileMenuState AppTileMenuState::make(const LaunchpadGroup& group, const QList<LaunchpadGroupPtr>& allGroups,
                                        bool uninstallable, const std::function<bool(const QUrl&)>& isAppInDock)
{
    AppTileMenuState state;
    // A group without applications gives a null app, which leaves isHidden false, sourceAvailable
    // true, inDock false, uninstallable false and no current folder.
    state.app = group.apps().isEmpty() ? nullptr : group.apps().first();
    if (state.app) {
        state.isHidden = state.app->hidden();
        state.sourceAvailable = !state.app->isSourceUnavailable();
        // An empty isAppInDock counts as not in the Dock instead of being called.
        state.inDock = isAppInDock && isAppInDock(state.app->url());
        state.currentFolderId = folderContainingApp(allGroups, state.app->id());
    }
    state.uninstallable = state.app && uninstallable;
    // Computed even without an application: with no current folder nothing is excluded, so every
    // folder is listed.
    state.targetFolders = moveTargetFolders(allGroups, state.currentFolderId);
    return state;
}

std::optional<QString> folderContainingApp(const QList<LaunchpadGroupPtr>& groups, const QString& appId)
{
    for (const LaunchpadGroupPtr& group : groups) {
        // Null entries and groups that are not folders are skipped, so an application placed
        // directly on a page gives nullopt.
        if (!group || !group->isFolder()) {
            continue;
        }
        const bool holds = std::any_of(group->apps().begin(), group->apps().end(),
                                       [&](const LaunchpadAppPtr& app) { return app && app->id() == appId; });
        if (holds) {
            return group->id();
        }
    }
    return std::nullopt;
}

QList<LaunchpadGroupPtr> moveTargetFolders(const QList<LaunchpadGroupPtr>& groups,
                                           const std::optional<QString>& excludedFolderId)
{
    struct Entry {
        QByteArray key;
        LaunchpadGroupPtr folder;
    };
    const LocalizedStandardComparator order;
    std::vector<Entry> entries;
    for (const LaunchpadGroupPtr& group : groups) {
        // A nullopt excludedFolderId never compares equal to an id, so then no folder is left out.
        if (group && group->isFolder() && group->id() != excludedFolderId) {
            // Each sort key is computed once per folder, not again in every comparison.
            entries.push_back({order.sortKey(group->displayTitle()), group});
        }
    }
    // The keys compare bytewise; stable_sort keeps folders with equal keys in their arrangement
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    QList<LaunchpadGroupPtr> folders;
    folders.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& entry : entries) {
        folders.append(std::move(entry.folder));
    }
    return folders;
}

} // namespace ambrix
