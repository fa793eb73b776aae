/*
 * Asks the X server whether any client owns the compositing-manager selection for Qt's default
 * screen; a missing connection, atom or reply all count as no compositor.
 */
#include "platform/ui/Compositor_p.h"

#include "platform/ui/X11Support_p.h"

#include <QByteArray>

namespace ambrix::platform::x11 {

bool compositingManagerRunning()
{
    xcb_connection_t* conn = connection();
    if (!conn) {
        return false;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    const xcb_atom_t atom = internAtom(conn, name.constData());
    if (atom == XCB_ATOM_NONE) {
        return false;
    }
    auto owner = adopt(xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace ambrix::platform::x11
