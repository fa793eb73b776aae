#include "platform/input/XInputSession_p.h"
#include "platform/ui/X11Support_p.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cstdlib>

namespace ambrix::platform::x11 {

XInputSession::XInputSession(int major, int minor)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        error_ = QStringLiteral("no X display");
        return;
    }
    const char* error = nullptr;
    connection_ = x11::openOwnConnection(&root_, &error);
    if (connection_ == nullptr) {
        error_ = QString::fromLatin1(error);
        return;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_input_id);
    if (extension == nullptr || !extension->present) {
        error_ = QStringLiteral("the X server has no XInput extension");
        return;
    }
    opcode_ = extension->major_opcode;
    auto* version = xcb_input_xi_query_version_reply(
        connection_, xcb_input_xi_query_version(connection_, static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor)),
        nullptr);
    if (version == nullptr) {
        error_ = QStringLiteral("the X server refused XInput 2");
        return;
    }
    serverMajor_ = version->major_version;
    serverMinor_ = version->minor_version;
    std::free(version);
    if (serverMajor_ < major || (serverMajor_ == major && serverMinor_ < minor)) {
        error_ = QStringLiteral("the X server has XInput %1.%2, not %3.%4")
                     .arg(serverMajor_)
                     .arg(serverMinor_)
                     .arg(major)
                     .arg(minor);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

XInputSession::~XInputSession()
{
    notifier_.reset();
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

bool XInputSession::select(std::uint32_t mask)
{
    if (!isOpen()) {
        return false;
    }
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } request{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_generic_error_t* error
        = xcb_request_check(connection_, xcb_input_xi_select_events_checked(connection_, root_, 1, &request.head));
    // Waiting for the answer may have read events off the socket: read them in the next turn.
    QMetaObject::invokeMethod(notifier_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
    if (error != nullptr) {
        std::free(error);
        return false;
    }
    return true;
}

void XInputSession::readEvents()
{
    if (!isOpen()) {
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80);
        if (type == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension == opcode_ && onEvent) {
                onEvent(generic->event_type, generic);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        error_ = QStringLiteral("the connection to the X server was lost");
        notifier_->setEnabled(false);
    }
}

} // namespace ambrix::platform::x11
