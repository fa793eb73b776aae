// The background on a bare X server (Xvfb) with the root window's picture published by the test.
#include "launcher/BackgroundViewController.h"

#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace ambrix;

namespace {

TEST(BackgroundX11Test, ShowsTheRootWindowPictureOfItsScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(conn);
    xcb_create_pixmap(conn, screen->root_depth, pixmap, screen->root, screen->width_in_pixels, screen->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(conn);
    const uint32_t grey[] = {0x808080};
    xcb_create_gc(conn, gc, pixmap, XCB_GC_FOREGROUND, grey);
    const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(conn, pixmap, gc, 1, &all);
    const char* name = "_XROOTPMAP_ID";
    auto* atom = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

    AppState::shared().setBackgroundType(BackgroundType::wallpaper);
    AppState::shared().setIsBlurWallpaper(false);
    {
        BackgroundViewController view;
        view.resize(200, 100);
        view.refreshBackground(true);
        EXPECT_EQ(view.content(), BackgroundViewController::Content::wallpaper);
        const QImage shown = view.wallpaperImage();
        EXPECT_EQ(shown.size(), view.screen()->size() * view.screen()->devicePixelRatio());
        // Grey 128 dimmed to 0.8.
        EXPECT_NEAR(qRed(shown.pixel(10, 10)), 102, 1);
    }

    xcb_delete_property(conn, screen->root, atom->atom);
    std::free(atom);
    xcb_free_gc(conn, gc);
    xcb_free_pixmap(conn, pixmap);
    xcb_disconnect(conn);
}

} // namespace
