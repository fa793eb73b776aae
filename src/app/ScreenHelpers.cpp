/*
 * Works out where the Dock is and which screen the launcher opens on. dockGeometry converts the
 * Dock's rectangle, reported with a top-left origin, into y-up coordinates of the main display,
 * and widens it for a Dock that hides. dockScreenIndex matches that rectangle to a screen, and
 * dockScreenInfo and dockScreen run both steps over the live screen list. targetScreenInfo picks a
 * screen from the ShowOnType setting, with fallbacks for the Dock case. ExposeStateName hands out
 * the Exposé state names as function-local statics built once.
 */
#include "app/ScreenHelpers.h"

#include "app/AppState.h"
#include "platform/ui/ScreenCoordinates.h"

namespace ambrix {

DockGeometry dockGeometry(const platform::DockReport& report, std::optional<double> mainDisplayHeight)
{
    DockGeometry result;
    // Any orientation outside 0…4 becomes 0, so the switch below then leaves the rectangle as it
    // is.
    result.orientation = report.orientation >= 0 && report.orientation <= 4 ? report.orientation : 0;
    if (!mainDisplayHeight) {
        result.rect = report.rect;
        return result;
    }
    // After this conversion y is the lower edge, so growing the height extends the rectangle
    // upwards.
    QRectF rect = platform::ScreenCoordinates::forMainDisplayHeight(*mainDisplayHeight).toYUp(report.rect);
    if (report.autoHides) {
        switch (result.orientation) {
        case 1:
            // A hidden top Dock lies above the screen's upper edge: reach down onto the screen.
            rect = QRectF(rect.x(), rect.y() - kHiddenDockReach, rect.width(), rect.height() + kHiddenDockReach);
            break;
        case 2: rect.setHeight(rect.height() + kHiddenDockReach); break;
        case 3: rect.setWidth(rect.width() + kHiddenDockReach); break;
        case 4: {
            const double width = rect.width() + kHiddenDockReach;
            // The widened rectangle ends where the reported one began: x 1440, width 10 becomes x
            // 1380, width 60.
            rect = QRectF(rect.x() - width, rect.y(), width, rect.height());
            break;
        }
        default: break;
        }
    }
    result.rect = rect;
    return result;
}

DockGeometry dockGeometry()
{
    // The first screen's frame height serves as the main display's height; with no screens the
    // Dock rectangle stays unconverted.
    const auto first = platform::Screens::current().firstScreen();
    return dockGeometry(platform::DockInfo::current().read(),
                        first ? std::optional<double>(first->frame.height()) : std::nullopt);
}

std::optional<int> dockScreenIndex(const QList<platform::ScreenInfo>& screens, const QRectF& dockRect)
{
    // An empty rectangle, for example one with zero width, matches no screen.
    if (dockRect.isEmpty()) {
        return std::nullopt;
    }
    const QPointF centre = dockRect.center();
    // The centre test runs first, so a Dock that straddles two screens belongs to the screen
    // holding its middle; plain overlap is used only when no screen holds the centre.
    for (int i = 0; i < screens.size(); ++i) {
        if (platform::frameContainsPoint(screens.at(i).frame, centre)) {
            return i;
        }
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).frame.intersects(dockRect)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<platform::ScreenInfo> dockScreenInfo()
{
    const QList<platform::ScreenInfo> screens = platform::Screens::current().screens();
    if (const auto index = dockScreenIndex(screens, dockGeometry().rect)) {
        return screens.at(*index);
    }
    return std::nullopt;
}

QScreen* dockScreen()
{
    const auto info = dockScreenInfo();
    return info ? info->screen.data() : nullptr;
}

std::optional<platform::ScreenInfo> targetScreenInfo(ShowOnType showOn)
{
    const platform::Screens& system = platform::Screens::current();
    switch (showOn) {
    case ShowOnType::primary: return system.firstScreen();
    case ShowOnType::active: return system.mainScreen();
    case ShowOnType::cursor: {
        const QPointF mouse = system.mouseLocation();
        for (const platform::ScreenInfo& screen : system.screens()) {
            if (platform::frameContainsPoint(screen.frame, mouse)) {
                return screen;
            }
        }
        return std::nullopt;
    }
    // Falls back from the Dock's screen to the main screen, and then to the first screen.
    case ShowOnType::dock:
        if (auto screen = dockScreenInfo()) {
            return screen;
        }
        if (auto screen = system.mainScreen()) {
            return screen;
        }
        return system.firstScreen();
    }
    // Reached only for a value outside the four declared cases.
    return std::nullopt;
}

std::optional<platform::ScreenInfo> targetScreenInfo()
{
    return targetScreenInfo(AppState::shared().showOn());
}

QScreen* targetScreen()
{
    const auto info = targetScreenInfo();
    return info ? info->screen.data() : nullptr;
}

std::optional<quint32> displayNumber(const platform::ScreenInfo& screen)
{
    return screen.displayNumber;
}

std::optional<quint32> displayNumber(const QScreen* screen)
{
    return platform::SystemScreens::displayNumber(screen);
}

const QString& ExposeStateName::showAllWindows()
{
    static const QString name = QStringLiteral("AXExposeShowAllWindows");
    return name;
}

const QString& ExposeStateName::showFrontWindows()
{
    static const QString name = QStringLiteral("AXExposeShowFrontWindows");
    return name;
}

const QString& ExposeStateName::showDesktop()
{
    static const QString name = QStringLiteral("AXExposeShowDesktop");
    return name;
}

const QString& ExposeStateName::exit()
{
    static const QString name = QStringLiteral("AXExposeExit");
    return name;
}

} // namespace ambrix
