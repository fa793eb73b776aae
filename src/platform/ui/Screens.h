#pragma once

#include "platform/ui/ScreenCoordinates.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QString>

#include <optional>

namespace ambrix::platform {

// One display as the launcher sees it. Frames are in y-up coordinates (see ScreenCoordinates).
struct ScreenInfo {
    QString name;
    QRectF frame;
    // The frame less the space that panels and docks reserve.
    QRectF visibleFrame;
    // An unsigned 32-bit identifier of the display; none when the system gives the screen none.
    std::optional<quint32> displayNumber;
    // The Qt screen behind it; null for screens of a fake screen set.
    QPointer<QScreen> screen;
};

// Whether `point` lies in `frame` with the lower and left edges included and the upper and right
// edges excluded, so that a point on the border of two adjacent screens belongs to one of them.
bool frameContainsPoint(const QRectF& frame, const QPointF& point);

// The screen that shows `window`: the one holding its centre, else the one it overlaps most; none
// when it lies on no screen. Rectangles in one top-left pixel space.
std::optional<int> screenIndexForWindow(const QList<QRect>& screens, const QRect& window);

// The screens of the system and the pointer. The system's set reads Qt's screens at each call;
// tests install a FakeScreens.
class Screens {
public:
    virtual ~Screens() = default;

    // In the system's order; the first is the main display (where y-up's origin lies).
    virtual QList<ScreenInfo> screens() const = 0;
    // The mouse location in y-up coordinates.
    virtual QPointF mouseLocation() const = 0;
    // Index into screens() of the system's main screen: the screen of the window the user works
    // in (this application's key window, else the desktop's active window), else the screen
    // under the pointer, else the first; none without screens.
    virtual std::optional<int> mainScreenIndex() const = 0;
    // The conversion to and from Qt's coordinates for the current first screen.
    virtual ScreenCoordinates coordinates() const = 0;

    std::optional<ScreenInfo> mainScreen() const;
    std::optional<ScreenInfo> firstScreen() const;

    // The screen set in use: the installed one, else the system's.
    static Screens& current();
    // Installs a screen set (not owned); nullptr restores the system's.
    static void install(Screens* screens);
};

// Qt's screens (QGuiApplication::screens, QCursor) with the primary screen first.
//
// Display numbers: on X11 the RandR output id of the output that Qt names the screen after; on
// other platforms (and on an X server without RandR) a screen has none.
class SystemScreens final : public Screens {
public:
    QList<ScreenInfo> screens() const override;
    QPointF mouseLocation() const override;
    std::optional<int> mainScreenIndex() const override;
    ScreenCoordinates coordinates() const override;

    static SystemScreens& shared();
    // The display number of one Qt screen.
    static std::optional<quint32> displayNumber(const QScreen* screen);
    // Qt's screens in the system's order: the primary screen first, the rest as Qt lists them.
    static QList<QScreen*> orderedScreens();
};

// A screen set described directly in y-up coordinates, for tests.
class FakeScreens final : public Screens {
public:
    QList<ScreenInfo> screens() const override { return screens_; }
    QPointF mouseLocation() const override { return mouse_; }
    std::optional<int> mainScreenIndex() const override;
    // The first screen's frame taken as Qt's (0, 0, width, height).
    ScreenCoordinates coordinates() const override;

    void setScreens(const QList<ScreenInfo>& screens) { screens_ = screens; }
    // Adds a screen with the given frame (the visible frame equal to it unless given).
    void addScreen(const QString& name, const QRectF& frame, std::optional<quint32> displayNumber = std::nullopt,
                   const QRectF& visibleFrame = {});
    void setMouseLocation(const QPointF& location) { mouse_ = location; }
    // The screen that holds the key window; none when no window of the app is key.
    void setKeyWindowScreen(std::optional<int> index) { keyScreen_ = index; }

private:
    QList<ScreenInfo> screens_;
    QPointF mouse_;
    std::optional<int> keyScreen_;
};

} // namespace ambrix::platform
