#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ambrix {

// What the launcher reads of the Dock and the one change it makes to it.
//
// Linux has no Dock process: "the Dock" is the desktop's dock-type panel, its kept applications
// live in the emulated "com.apple.dock" preferences domain, and of the Exposé modes only show
// desktop exists (the window manager's _NET_SHOWING_DESKTOP).
namespace DockFunctions {

inline const QString exposeExit = QStringLiteral("AXExposeExit");
inline const QString exposeShowAllWindows = QStringLiteral("AXExposeShowAllWindows");
inline const QString exposeShowFrontWindows = QStringLiteral("AXExposeShowFrontWindows");
inline const QString exposeShowDesktop = QStringLiteral("AXExposeShowDesktop");

inline const QString dockDomainName = QStringLiteral("com.apple.dock");
inline const QString persistentAppsKey = QStringLiteral("persistent-apps");

// One element of the Dock's accessibility tree, as far as the Exposé rules read it.
struct DockElement {
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<QString> identifier;
    // None when the children cannot be read.
    std::optional<QList<DockElement>> children;
};

// The Exposé mode shown by an element tree: Mission Control or App Exposé found on the element
// (depth 0) or one of its direct children (depth 1, Dock items skipped), else "AXExposeExit".
QString exposeStateOfDockElement(const DockElement& element, int depth);

// The Exposé mode shown now: "AXExposeShowDesktop" while the window manager shows the desktop,
// else "AXExposeExit".
QString dockExposeState();

// The Dock tile under a point.
struct DockItemInfo {
    std::optional<QString> bundleIdentifier;
    QString title;
    std::optional<qint32> processIdentifier;
    bool isRunning = false;

    bool operator==(const DockItemInfo&) const = default;
};

// The Dock's application tile under `point` (Qt's global coordinates: top-left origin). On Linux
// a point inside a dock-type window is an item whose application is not known.
std::optional<DockItemInfo> dockItemAtPoint(const QPointF& point);

// The absolute string of an application's standardized file URL. A folder keeps its trailing
// "/" (given in the URL, or found on disk), so that the same bundle always reads the same.
QString standardizedUrlString(const QUrl& url);

// Whether `url` is among the file tiles of "persistent-apps".
bool isAppInDock(const QUrl& url, const platform::UserDefaults& dock = platform::UserDefaults::domain(dockDomainName));

// {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": …, "_CFURLStringType": 15}}}.
QVariantMap makeDockFileTile(const QUrl& url);

// Adds `url` to "persistent-apps" when it is not there (the launcher itself at index 1, anything
// else at the end), writes the list back with every other key kept and restarts the Dock. An
// absent list is created with this one tile; a value that is not a list of tiles is left alone.
void addAppToDockAndRestart(const QUrl& url, platform::UserDefaults& dock = platform::UserDefaults::domain(dockDomainName));

// The launcher's own bundle URL, for the index rule above (replaceable for tests).
extern std::function<QUrl()> ownBundleUrl;
// Restarting the Dock: nothing on Linux, where there is no Dock process to restart (and no
// process may be killed by name). Replaceable for tests.
extern std::function<void()> restartDock;

} // namespace DockFunctions

} // namespace ambrix
