// The background on a bare X server (Xvfb) with the root window's picture published by the test.
#include "launcher/BackgroundViewController.h"

#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"
#include "support/XcbClient.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// Needs a real X server through Qt's xcb platform. A second connection, the setter, plays the
// desktop that publishes the wallpaper pixmap.
TEST(BackgroundX11Test, ShowsTheRootWindowPictureOfItsScreen)
{
    // The root-pixmap property exists only on X11, so any other platform plugin stops the test
    // here instead of letting it check nothing.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::XcbClient setter;
    ASSERT_TRUE(setter.ok());
    const QSize root(setter.screen()->width_in_pixels, setter.screen()->height_in_pixels);
    // Publishes a solid grey pixmap the size of the root window as the root window's picture,
    // under _XROOTPMAP_ID, so any point the view samples lies inside it.
    setter.setProperty(setter.root(), "_XROOTPMAP_ID", XCB_ATOM_PIXMAP, {setter.createPixmap(root, 0x808080)});

    AppState::shared().setBackgroundType(BackgroundType::wallpaper);
    // Wallpaper mode without blur, so the shown pixels are the pixmap's, only dimmed.
    AppState::shared().setIsBlurWallpaper(false);
    {
        BackgroundViewController view;
        view.resize(200, 100);
        view.refreshBackground(true);
        EXPECT_EQ(view.content(), BackgroundViewController::Content::wallpaper);
        const QImage shown = view.wallpaperImage();
        // The image covers the whole screen in device pixels, not the 200x100 view. For example, a
        // 1920x1080 screen at ratio 2 gives 3840x2160.
        EXPECT_EQ(shown.size(), view.screen()->size() * view.screen()->devicePixelRatio());
        // Grey 128 dimmed to 0.8.
        EXPECT_NEAR(qRed(shown.pixel(10, 10)), 102, 1);
    }
}

} // namespace
