/*
 * Replaces a named property on a window's X11 window with a UTF-8 string, interning both atoms
 * first and giving up when either cannot be had.
 */
#include "platform/ui/X11Backend_p.h"
#include "platform/ui/X11Support_p.h"

#include <QByteArray>
#include <QWindow>

namespace ambrix::platform::x11 {

void setUtf8Property(QWindow* window, const char* property, const QByteArray& value)
{
    xcb_connection_t* conn = connection();
    if (!conn || !window || !property) {
        return;
    }
    const xcb_atom_t name = internAtom(conn, property);
    const xcb_atom_t utf8 = internAtom(conn, "UTF8_STRING");
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    // Format 8 with the byte count stores the raw UTF-8 bytes, without a terminator.
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), name, utf8, 8,
                        static_cast<uint32_t>(value.size()), value.constData());
    // Flushed at once so that the request reaches the server without waiting for Qt's next flush.
    xcb_flush(conn);
}

} // namespace ambrix::platform::x11
