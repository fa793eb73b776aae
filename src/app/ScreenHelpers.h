#pragma once

#include "app/SettingsEnums.h"
#include "platform/ui/DockInfo.h"
#include "platform/ui/Screens.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

namespace ambrix {

// The Dock's edge and rectangle in y-up coordinates with the origin at the lower-left corner of
// the main display.
struct DockGeometry {
    // 0 none, 1 top, 2 bottom, 3 left, 4 right.
    int orientation = 0;
    QRectF rect;

    bool operator==(const DockGeometry&) const = default;
};

// How far the rectangle of a Dock that hides itself reaches past its reported rectangle, on the
// side it slides in from, so that a drag towards the screen edge meets it.
inline constexpr double kHiddenDockReach = 50.0;

// The Dock geometry from the Dock's own answers (its rectangle with the origin at the top-left of
// the main display) and the main display's height; none for the height when there is no screen,
// in which case the rectangle is returned as the Dock gave it. An orientation outside 0…4 counts
// as 0. A hiding Dock's rectangle grows by kHiddenDockReach towards the inside of the screen.
DockGeometry dockGeometry(const platform::DockReport& report, std::optional<double> mainDisplayHeight);
// The same, asking platform::DockInfo::current() and platform::Screens::current().
DockGeometry dockGeometry();

// The first screen whose frame holds the centre of `dockRect`, else the first it overlaps; none
// for an empty rectangle or when no screen qualifies.
std::optional<int> dockScreenIndex(const QList<platform::ScreenInfo>& screens, const QRectF& dockRect);
std::optional<platform::ScreenInfo> dockScreenInfo();
QScreen* dockScreen();

// The screen the launcher opens on for a "LaunchShowOn" value:
//   primary — the first screen; active — the main screen; cursor — the first screen whose frame
//   holds the mouse location (lower and left edges included); dock — the Dock's screen, else the
//   main screen, else the first. None without a suitable screen (the launcher then keeps its frame).
std::optional<platform::ScreenInfo> targetScreenInfo(ShowOnType showOn);
// By AppState::shared().showOn().
std::optional<platform::ScreenInfo> targetScreenInfo();
// The Qt screen of targetScreenInfo(); null when there is none (or the screen set is a fake).
QScreen* targetScreen();

// The display identifier of a screen; none when it has none.
std::optional<quint32> displayNumber(const platform::ScreenInfo& screen);
std::optional<quint32> displayNumber(const QScreen* screen);

// The names of the Dock's Exposé states, as the Dock functions report the current one.
struct ExposeStateName {
    // All windows of every application are spread out.
    static const QString& showAllWindows();
    // The windows of the front application are spread out.
    static const QString& showFrontWindows();
    // The desktop is shown.
    static const QString& showDesktop();
    // No Exposé mode.
    static const QString& exit();
};

} // namespace ambrix
