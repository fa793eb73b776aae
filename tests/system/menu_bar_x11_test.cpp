// On a bare X server (Xvfb): no tray runs until the test starts one.
#include "support/TestSupport.h"
#include "support/XcbClient.h"
#include "system/MenuBarManager.h"

#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace ambrix {
namespace {

// A tray as a desktop's panel runs one: another X client that takes the system tray selection
// of the screen, tells the clients on the root window so ("MANAGER") and takes the icons' dock
// requests.
class TrayHost : public test::XcbClient {
public:
    TrayHost()
        : selection_(atom(QStringLiteral("_NET_SYSTEM_TRAY_S%1").arg(screenNumber()).toLatin1().constData())),
          opcode_(atom("_NET_SYSTEM_TRAY_OPCODE"))
    {
    }

    // Takes the selection; false when another client keeps it.
    bool start()
    {
        window_ = createWindow(QRect(0, 0, 1, 1), XCB_WINDOW_NONE, false);
        xcb_set_selection_owner(connection(), window_, selection_, XCB_CURRENT_TIME);
        auto* owner = xcb_get_selection_owner_reply(connection(), xcb_get_selection_owner(connection(), selection_), nullptr);
        const bool owned = owner != nullptr && owner->owner == window_;
        std::free(owner);
        if (!owned) {
            return false;
        }
        sendClientMessage(root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, root(), "MANAGER",
                          {XCB_CURRENT_TIME, selection_, window_, 0, 0});
        return true;
    }

    // The icon windows that asked to be docked so far.
    QList<xcb_window_t> dockRequests()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection())) {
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
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t opcode_ = XCB_ATOM_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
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
