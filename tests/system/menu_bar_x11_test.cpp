// On a bare X server (Xvfb): no tray runs until the test starts one.
#include "support/TestSupport.h"
#include "system/MenuBarManager.h"

#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace ambrix {
namespace {

// A tray as a desktop's panel runs one: another X client that takes the system tray selection
// of the screen, tells the clients on the root window so ("MANAGER") and takes the icons' dock
// requests.
class TrayHost {
public:
    TrayHost()
    {
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        selection_ = atom(QStringLiteral("_NET_SYSTEM_TRAY_S%1").arg(screen).toLatin1().constData());
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    }
    ~TrayHost()
    {
        if (window_ != 0) {
            xcb_destroy_window(conn_, window_);
        }
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        xcb_disconnect(conn_);
    }

    // Takes the selection; false when another client keeps it.
    bool start()
    {
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(conn_, window_, selection_, XCB_CURRENT_TIME);
        auto* owner = xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection_), nullptr);
        const bool owned = owner != nullptr && owner->owner == window_;
        std::free(owner);
        if (!owned) {
            return false;
        }
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = root_;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection_;
        manager.data.data32[2] = window_;
        xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        xcb_flush(conn_);
        return true;
    }

    // The icon windows that asked to be docked so far.
    QList<xcb_window_t> dockRequests()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // Opcode 0: SYSTEM_TRAY_REQUEST_DOCK, with the icon's window.
                if (message->type == opcode_ && message->format == 32 && message->data.data32[1] == 0) {
                    requests_.append(message->data.data32[2]);
                }
            }
            std::free(event);
        }
        return requests_;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t opcode_ = XCB_ATOM_NONE;
    QList<xcb_window_t> requests_;
};

TEST(MenuBarX11Test, TheItemJoinsATrayThatStartsAfterIt)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    MenuBarManager manager;
    manager.showStatusItem();
    ASSERT_TRUE(manager.isStatusItemShown());
    ASSERT_NE(manager.statusItem(), nullptr);
    test::waitUntil([] { return false; }, 200);

    TrayHost tray;
    ASSERT_TRUE(tray.start());
    EXPECT_TRUE(test::waitUntil([&] { return !tray.dockRequests().isEmpty(); }, 5000));
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

    // Hidden: the item is gone, and showing it again docks a new one in the running tray.
    manager.hideStatusItem();
    const qsizetype before = tray.dockRequests().size();
    manager.showStatusItem();
    EXPECT_TRUE(test::waitUntil([&] { return tray.dockRequests().size() > before; }, 5000));
}

} // namespace
} // namespace ambrix
