/*
 * Reads and edits the Dock's kept applications, stored as the "persistent-apps" list of nested
 * tile dictionaries, and answers the launcher's Dock queries from the window manager's panels.
 * Every URL passes through standardizedUrlString before it is compared or written, so lookups and
 * new tiles share one spelling. addAppToDockAndRestart checks isAppInDock, inserts a
 * makeDockFileTile entry and then calls restartDock.
 */
#include "system/DockFunctions.h"

#include "app/Bundle.h"
#include "platform/files/BundlePaths.h"
#include "platform/ui/DockWindows.h"

#include <QFileInfo>

namespace ambrix::DockFunctions {

std::function<QUrl()> ownBundleUrl = [] {
    const QString path = Bundle::main().bundlePath();
    // An empty bundle path gives an empty URL, which makes isSelf false in addAppToDockAndRestart;
    // otherwise the path is always marked as a folder.
    return path.isEmpty() ? QUrl() : platform::BundlePaths::fileUrl(path, true);
};

std::function<void()> restartDock = [] {};

QString exposeStateOfDockElement(const DockElement& element, int depth)
{
    // A grandchild always answers exit, so nothing below the element's direct children is ever
    // read.
    if (depth > 1) {
        return exposeExit;
    }
    QStringList values;
    for (const auto& value : {element.role, element.subrole, element.identifier}) {
        if (value) {
            values.append(*value);
        }
    }
    // Mission Control is tested over all three values before App Exposé, so an element carrying
    // both marks reports show all windows.
    for (const QString& value : std::as_const(values)) {
        if (value == QLatin1String("mc") || value == QLatin1String("AXMissionControlGroup")
            || value == QLatin1String("AXMissionControlSpacesBarGroup")) {
            return exposeShowAllWindows;
        }
    }
    for (const QString& value : std::as_const(values)) {
        if (value == QLatin1String("appexpose") || value == QLatin1String("AXExposeWindowGroup")) {
            return exposeShowFrontWindows;
        }
    }
    if (!element.children) {
        return exposeExit;
    }
    for (const DockElement& child : *element.children) {
        // Example: a root without marks, with children AXDockItem and one whose subrole is
        // AXMissionControlGroup, gives AXExposeShowAllWindows from the second child at depth 1.
        if (child.role == QStringLiteral("AXDockItem")) {
            continue;
        }
        const QString state = exposeStateOfDockElement(child, depth + 1);
        if (state != exposeExit) {
            return state;
        }
    }
    return exposeExit;
}

QString dockExposeState()
{
    // No Dock tree to walk here; show desktop is the window manager's.
    return platform::DockWindows::current().isShowingDesktop() ? exposeShowDesktop : exposeExit;
}

std::optional<DockItemInfo> dockItemAtPoint(const QPointF& point)
{
    if (!platform::DockWindows::current().isInsideDockWindow(point.toPoint())) {
        return std::nullopt;
    }
    // Panels do not tell which application a launcher button stands for.
    return DockItemInfo{std::nullopt, QStringLiteral("未知"), std::nullopt, false};
}

QString standardizedUrlString(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return url.toString(QUrl::FullyEncoded);
    }
    const QString raw = url.toLocalFile();
    const QString path = platform::BundlePaths::standardized(raw);
    // A folder is found by a trailing slash in the given URL or on disk; the slash test is not
    // applied to "/" itself, leaving that to the disk check.
    const bool folder = (raw.endsWith(QLatin1Char('/')) && path != QLatin1String("/")) || QFileInfo(path).isDir();
    return platform::BundlePaths::fileUrl(path, folder).toString(QUrl::FullyEncoded);
}

namespace {

// The tiles when "persistent-apps" is an array of dictionaries; none otherwise.
std::optional<QVariantList> persistentApps(const platform::UserDefaults& dock)
{
    const std::optional<QVariant> value = dock.object(persistentAppsKey);
    // Any other type, or a single entry that is not a dictionary, rejects the whole list, so a
    // list of unknown shape is never edited.
    if (!value || value->typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    const QVariantList tiles = value->toList();
    for (const QVariant& tile : tiles) {
        if (tile.typeId() != QMetaType::QVariantMap) {
            return std::nullopt;
        }
    }
    return tiles;
}

} // namespace

bool isAppInDock(const QUrl& url, const platform::UserDefaults& dock)
{
    // Both sides are standardized, so a tile stored with or without the folder's trailing slash
    // still matches.
    const QString target = standardizedUrlString(url);
    const std::optional<QVariantList> tiles = persistentApps(dock);
    if (!tiles) {
        return false;
    }
    // A tile lacking the nested tile-data, file-data or _CFURLString string, or holding an
    // unparsable URL, is skipped; it does not end the search.
    for (const QVariant& tile : *tiles) {
        const QVariant tileData = tile.toMap().value(QStringLiteral("tile-data"));
        if (tileData.typeId() != QMetaType::QVariantMap) {
            continue;
        }
        const QVariant fileData = tileData.toMap().value(QStringLiteral("file-data"));
        if (fileData.typeId() != QMetaType::QVariantMap) {
            continue;
        }
        const QVariant string = fileData.toMap().value(QStringLiteral("_CFURLString"));
        if (string.typeId() != QMetaType::QString) {
            continue;
        }
        const QUrl tileUrl(string.toString(), QUrl::StrictMode);
        if (!tileUrl.isValid() || tileUrl.isEmpty()) {
            continue;
        }
        if (standardizedUrlString(tileUrl) == target) {
            return true;
        }
    }
    return false;
}

QVariantMap makeDockFileTile(const QUrl& url)
{
    const QVariantMap fileData{{QStringLiteral("_CFURLString"), standardizedUrlString(url)},
                               {QStringLiteral("_CFURLStringType"), 15}};
    return {{QStringLiteral("tile-type"), QStringLiteral("file-tile")},
            {QStringLiteral("tile-data"), QVariantMap{{QStringLiteral("file-data"), fileData}}}};
}

void addAppToDockAndRestart(const QUrl& url, platform::UserDefaults& dock)
{
    if (isAppInDock(url, dock)) {
        return;
    }
    // No Dock has written a list here yet (every fresh system): the first add starts it. A value
    // of another shape is someone else's and is left alone.
    std::optional<QVariantList> tiles = dock.contains(persistentAppsKey) ? persistentApps(dock) : QVariantList();
    if (!tiles) {
        return;
    }
    const QUrl own = ownBundleUrl ? ownBundleUrl() : QUrl();
    const bool isSelf = !own.isEmpty() && standardizedUrlString(own) == standardizedUrlString(url);
    // Example: with three tiles, the launcher's own URL goes in at index 1 and any other at index
    // 3; into an empty list either goes at 0.
    const qsizetype index = isSelf ? (tiles->isEmpty() ? 0 : 1) : tiles->size();
    tiles->insert(index, makeDockFileTile(url));
    dock.setObject(persistentAppsKey, *tiles);
    if (restartDock) {
        restartDock();
    }
}

} // namespace ambrix::DockFunctions
