/*
 * Gives the platform layer the X server access it needs: Qt's own xcb connection when the platform
 * plugin is xcb, the screen number from DISPLAY, the EWMH atoms and root window on that
 * connection, a cached atom lookup, and a separate connection for callers that open their own. The
 * EWMH atoms live in one function-local static and are reinterned whenever Qt reports a different
 * connection. rootWindow relies on ewmh() having checked the screen number against the server's
 * screens.
 */
#include "platform/ui/X11Support_p.h"

#include <mutex>

#include <QHash>

#include <QByteArray>

#include "platform/ui/X11Backend_p.h"

#include <QGuiApplication>

namespace ambrix::platform::x11 {

namespace {

// Interned once for the life of the process; Qt's connection lives as long as the application.
struct EwmhState {
    // The connection the atoms were interned on; ewmh() compares it with Qt's current one to
    // notice a change.
    xcb_connection_t* connection = nullptr;
    xcb_ewmh_connection_t atoms{};
    // True only after the intern replies succeeded, so only filled-in atoms are ever wiped.
    bool ready = false;

    ~EwmhState()
    {
        if (ready) {
            xcb_ewmh_connection_wipe(&atoms);
        }
    }
};

EwmhState& ewmhState()
{
    static EwmhState state;
    return state;
}

} // namespace

xcb_connection_t* connection()
{
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* native = app->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

bool isAvailable()
{
    return connection() != nullptr;
}

void flush()
{
    if (xcb_connection_t* conn = connection()) {
        xcb_flush(conn);
    }
}

int screenNumber()
{
    // Parsed once: with a null name xcb_parse_display reads DISPLAY, so ":0.1" gives 1; a failed
    // parse returns 0 and the screen falls back to 0.
    static const int number = [] {
        int screen = 0;
        char* host = nullptr;
        int display = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
            screen = 0;
        }
        // The host string is allocated by the parse and is not used; freeing a null host does
        // nothing.
        std::free(host);
        return screen;
    }();
    return number;
}

xcb_ewmh_connection_t* ewmh()
{
    xcb_connection_t* conn = connection();
    if (!conn) {
        return nullptr;
    }
    EwmhState& state = ewmhState();
    // A different connection, or the first call, reinterns every atom; the old set is wiped first
    // to release it.
    if (state.connection != conn) {
        if (state.ready) {
            xcb_ewmh_connection_wipe(&state.atoms);
            state.ready = false;
        }
        state.atoms = {};
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(conn, &state.atoms);
        // Blocks for all replies; a failure leaves ready false, and because the connection is
        // still recorded, no retry happens until Qt's connection changes.
        state.ready = xcb_ewmh_init_atoms_replies(&state.atoms, cookies, nullptr) != 0;
        state.connection = conn;
    }
    // Keeps rootWindow's index into screens in range: a DISPLAY screen the server does not list
    // gives null.
    if (!state.ready || screenNumber() >= state.atoms.nb_screens) {
        return nullptr;
    }
    return &state.atoms;
}

xcb_window_t rootWindow()
{
    xcb_ewmh_connection_t* atoms = ewmh();
    return atoms ? atoms->screens[screenNumber()]->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t internAtom(xcb_connection_t* conn, const char* name)
{
    static std::mutex mutex;
    static auto* cache = new QHash<QByteArray, xcb_atom_t>;
    const QByteArray key(name);
    {
        // Locked only for the lookup, not the server round trip, so two threads asking for the
        // same new name may both intern it and store the same value.
        std::lock_guard lock(mutex);
        if (const auto it = cache->constFind(key); it != cache->constEnd()) {
            return *it;
        }
    }
    auto reply = adopt(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(key.size()), key.constData()), nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A missing reply is not cached, so a later call asks the server again.
    if (atom != XCB_ATOM_NONE) {
        std::lock_guard lock(mutex);
        cache->insert(key, atom);
    }
    return atom;
}

xcb_connection_t* openOwnConnection(xcb_window_t* root, const char** error)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even on failure, so it is checked and disconnected
    // to free it.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        *error = "no X server could be reached";
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen xcb_connect took from DISPLAY; if the server lists fewer screens, rem
    // reaches 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        *error = "the X server has no screen";
        return nullptr;
    }
    *root = screens.data->root;
    return connection;
}

} // namespace ambrix::platform::x11
