/*
 * Gathers the launcher's view of the displays from Qt, or from a fake set in tests, and picks the
 * main one. Screens::current hands out the installed set or else the shared SystemScreens, which
 * reads Qt's screens afresh on every query through orderedScreens, primary first. screens()
 * converts each Qt frame to y-up through one ScreenCoordinates built from that first screen, the
 * same conversion coordinates() returns, so frames and the mouse location share one origin.
 * mainScreen and firstScreen return copies of one entry of screens().
 */
#include "platform/ui/Screens.h"

#include "platform/ui/X11Backend_p.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <atomic>

namespace ambrix::platform {

namespace {

// Read and written atomically, so current() on any thread sees either null or a whole pointer; the
// set it points to is not owned here.
std::atomic<Screens*> installedScreens{nullptr};

} // namespace

// Half-open on both axes: with frames (0, 0, 1920, 1080) and (1920, 0, 1920, 1080), the point
// (1920, 5) fails x < 1920 for the first frame and lies only in the second.
bool frameContainsPoint(const QRectF& frame, const QPointF& point)
{
    return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top() &&
           point.y() < frame.top() + frame.height();
}

std::optional<int> screenIndexForWindow(const QList<QRect>& screens, const QRect& window)
{
    // An empty window has no centre or overlap worth counting, so it names no screen.
    if (window.isEmpty()) {
        return std::nullopt;
    }
    // QRect::center rounds towards the top-left, which is what a pixel grid wants.
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).contains(window.center())) {
            return i;
        }
    }
    // Fallback by largest overlap; the strict comparison keeps the lower index on a tie, and a
    // window touching no screen leaves best empty.
    std::optional<int> best;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect overlap = screens.at(i).intersected(window);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

std::optional<ScreenInfo> Screens::mainScreen() const
{
    const auto index = mainScreenIndex();
    const QList<ScreenInfo> list = screens();
    // Guards against an index that an implementation could return outside the list.
    if (!index || *index < 0 || *index >= list.size()) {
        return std::nullopt;
    }
    return list.at(*index);
}

std::optional<ScreenInfo> Screens::firstScreen() const
{
    const QList<ScreenInfo> list = screens();
    if (list.isEmpty()) {
        return std::nullopt;
    }
    return list.first();
}

Screens& Screens::current()
{
    if (Screens* screens = installedScreens.load()) {
        return *screens;
    }
    return SystemScreens::shared();
}

void Screens::install(Screens* screens)
{
    installedScreens.store(screens);
}

// --- SystemScreens ---

SystemScreens& SystemScreens::shared()
{
    // Made on first use and never deleted, so the reference stays valid until the process ends.
    static auto* instance = new SystemScreens;
    return *instance;
}

QList<QScreen*> SystemScreens::orderedScreens()
{
    QList<QScreen*> list = QGuiApplication::screens();
    // removeAll then prepend moves the primary to the front and leaves the others in Qt's order;
    // an empty list or a primary already first is returned unchanged.
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary && !list.isEmpty() && list.first() != primary) {
        list.removeAll(primary);
        list.prepend(primary);
    }
    return list;
}

std::optional<quint32> SystemScreens::displayNumber(const QScreen* screen)
{
    if (!screen) {
        return std::nullopt;
    }
    return x11::randrOutputId(screen->name());
}

ScreenCoordinates SystemScreens::coordinates() const
{
    const QList<QScreen*> list = orderedScreens();
    if (list.isEmpty()) {
        return {};
    }
    return ScreenCoordinates(QRectF(list.first()->geometry()));
}

QList<ScreenInfo> SystemScreens::screens() const
{
    const QList<QScreen*> list = orderedScreens();
    if (list.isEmpty()) {
        return {};
    }
    // Built exactly as coordinates() builds it, so every frame here is relative to the first
    // screen's lower-left corner.
    const ScreenCoordinates coords(QRectF(list.first()->geometry()));
    QList<ScreenInfo> result;
    result.reserve(list.size());
    for (QScreen* screen : list) {
        ScreenInfo info;
        info.name = screen->name();
        info.frame = coords.toYUp(QRectF(screen->geometry()));
        info.visibleFrame = coords.toYUp(QRectF(screen->availableGeometry()));
        info.displayNumber = displayNumber(screen);
        info.screen = screen;
        result.append(info);
    }
    return result;
}

QPointF SystemScreens::mouseLocation() const
{
    return coordinates().pixelToYUp(QCursor::pos());
}

std::optional<int> SystemScreens::mainScreenIndex() const
{
    const QList<QScreen*> list = orderedScreens();
    if (list.isEmpty()) {
        return std::nullopt;
    }
    if (QWindow* key = QGuiApplication::focusWindow()) {
        if (const qsizetype index = list.indexOf(key->screen()); index >= 0) {
            return static_cast<int>(index);
        }
    }
    if (const std::optional<QRect> active = x11::activeWindowFrame()) {
        // The window manager speaks in device pixels; a screen keeps its origin there and
        // scales its size.
        QList<QRect> native;
        native.reserve(list.size());
        for (QScreen* screen : list) {
            const QRect geometry = screen->geometry();
            // Example: a screen at (1920, 0) of size 1280x720 with ratio 2 becomes (1920, 0, 2560,
            // 1440).
            native.append(QRect(geometry.topLeft(), (QSizeF(geometry.size()) * screen->devicePixelRatio()).toSize()));
        }
        if (const auto index = screenIndexForWindow(native, *active)) {
            return index;
        }
    }
    // screenAt returning null, or a screen not in the list, gives -1 and falls through to the
    // first screen.
    if (const qsizetype index = list.indexOf(QGuiApplication::screenAt(QCursor::pos())); index >= 0) {
        return static_cast<int>(index);
    }
    return 0;
}

// --- FakeScreens ---

void FakeScreens::addScreen(const QString& name, const QRectF& frame, std::optional<quint32> displayNumber,
                            const QRectF& visibleFrame)
{
    ScreenInfo info;
    info.name = name;
    info.frame = frame;
    // A null rectangle (zero width and height, the default argument) makes the visible frame equal
    // the frame.
    info.visibleFrame = visibleFrame.isNull() ? frame : visibleFrame;
    info.displayNumber = displayNumber;
    screens_.append(info);
}

std::optional<int> FakeScreens::mainScreenIndex() const
{
    if (screens_.isEmpty()) {
        return std::nullopt;
    }
    // An out-of-range key screen counts as none, and the pointer decides.
    if (keyScreen_ && *keyScreen_ >= 0 && *keyScreen_ < screens_.size()) {
        return keyScreen_;
    }
    for (int i = 0; i < screens_.size(); ++i) {
        if (frameContainsPoint(screens_.at(i).frame, mouse_)) {
            return i;
        }
    }
    return 0;
}

ScreenCoordinates FakeScreens::coordinates() const
{
    if (screens_.isEmpty()) {
        return {};
    }
    // Puts Qt's origin at the first screen's top-left: a first frame of 1920x1080 places y-up's 0
    // at Qt's y 1080.
    return ScreenCoordinates(QRectF(QPointF(0.0, 0.0), screens_.first().frame.size()));
}

} // namespace ambrix::platform
