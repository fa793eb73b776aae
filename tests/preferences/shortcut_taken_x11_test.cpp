// The launcher shortcut held by another X client (Xvfb): the pages show the keys as taken, and
// take them up once the other client lets go.
#include "PreferencesFakes.h"

#include "app/GlobalShortcuts.h"
#include "app/ShortcutRecorder.h"
#include "platform/input/GlobalHotKeys.h"
#include "preferences/GeneralTabView.h"
#include "support/TestSupport.h"
#include "support/ViewGrab.h"

#include <QGuiApplication>
#include <QLabel>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <gtest/gtest.h>

using namespace ambrix;
using test::xdotool;

namespace {

// Another program on the same X server that holds Alt+Space: a grab of its own on the root window.
class OtherClientHoldingAltSpace {
public:
    OtherClientHoldingAltSpace()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x20 /* XK_space */)) {
            keycode_ = codes[0];
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
        if (keycode_ == 0) {
            return;
        }
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 1, root_, XCB_MOD_MASK_1, keycode_, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC));
        holding_ = error == nullptr;
        std::free(error);
    }
    ~OtherClientHoldingAltSpace() { xcb_disconnect(connection_); }

    bool isHolding() const { return holding_; }
    void letGo()
    {
        xcb_ungrab_key(connection_, keycode_, root_, XCB_MOD_MASK_1);
        xcb_aux_sync();
        holding_ = false;
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_keycode_t keycode_ = 0;
    bool holding_ = false;
};

} // namespace

TEST(ShortcutTakenX11, TheGeneralTabShowsAltSpaceAsTakenUntilTheOtherProgramLetsGo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::GlobalHotKeys& hotKeys = platform::GlobalHotKeys::shared();
    ASSERT_TRUE(hotKeys.isAvailable()) << hotKeys.unavailableReason().toStdString();
    OtherClientHoldingAltSpace other;
    ASSERT_TRUE(other.isHolding());

    // The launcher's start: the default Alt+Space, registered while the other client holds it.
    test::PreferencesFakes fakes;
    GlobalShortcuts shortcuts(*fakes.defaults, hotKeys);
    int launches = 0;
    shortcuts.onKeyUp(GlobalShortcuts::launchApp, [&launches] { ++launches; });
    EXPECT_FALSE(shortcuts.isActive(GlobalShortcuts::launchApp));
    EXPECT_EQ(shortcuts.refusal(GlobalShortcuts::launchApp), ShortcutRefusal::taken);

    fakes.services.shortcuts = &shortcuts;
    auto view = std::make_unique<GeneralTabView>(fakes.services);
    view->resize(420, 540);
    view->show();
    test::drainMainQueue();
    EXPECT_EQ(view->shortcutRecorder()->text(), QStringLiteral("Alt+Space"));
    EXPECT_TRUE(view->shortcutFailureLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->shortcutFailureLabel()->text(), QStringLiteral("Taken by another program"));
    EXPECT_EQ(view->shortcutRecorder()->refusalNote(), QStringLiteral("Taken by another program"));
    test::saveGrab(*view, QStringLiteral("general-tab-hotkey-taken-x11"));

    // The other program lets go: the next opening of the page takes the keys, and they work.
    other.letGo();
    view->hide();
    view->show();
    EXPECT_TRUE(shortcuts.isActive(GlobalShortcuts::launchApp));
    EXPECT_FALSE(view->shortcutFailureLabel()->isVisibleTo(view.get()));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}));
    EXPECT_TRUE(test::waitUntil([&] { return launches == 1; }));
    view.reset();
    test::drainMainQueue();
}
