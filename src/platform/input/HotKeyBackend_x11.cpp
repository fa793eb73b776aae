// Global hot keys on X11: passive key grabs on the root window over a connection of our own,
// read on the main thread when the connection's socket has data.
#include "platform/input/HotKeyBackend.h"
#include "platform/log/PlatformLog.h"
#include "platform/ui/X11Support_p.h"

#include <QDebug>
#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a field "explicit", a C++ keyword; the field is not used here.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

namespace ambrix::platform {

namespace {

// The X keysym of a Qt key; 0 when there is none.
xcb_keysym_t keysymForKey(int key, bool keypad)
{
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            return XK_KP_0 + static_cast<xcb_keysym_t>(key - Qt::Key_0);
        }
        switch (key) {
        case Qt::Key_Period: return XK_KP_Decimal;
        case Qt::Key_Comma: return XK_KP_Separator;
        case Qt::Key_Slash: return XK_KP_Divide;
        case Qt::Key_Asterisk: return XK_KP_Multiply;
        case Qt::Key_Plus: return XK_KP_Add;
        case Qt::Key_Minus: return XK_KP_Subtract;
        case Qt::Key_Equal: return XK_KP_Equal;
        case Qt::Key_Enter:
        case Qt::Key_Return: return XK_KP_Enter;
        case Qt::Key_Clear: return XK_KP_Begin;
        case Qt::Key_Home: return XK_KP_Home;
        case Qt::Key_End: return XK_KP_End;
        case Qt::Key_Left: return XK_KP_Left;
        case Qt::Key_Up: return XK_KP_Up;
        case Qt::Key_Right: return XK_KP_Right;
        case Qt::Key_Down: return XK_KP_Down;
        case Qt::Key_PageUp: return XK_KP_Prior;
        case Qt::Key_PageDown: return XK_KP_Next;
        case Qt::Key_Insert: return XK_KP_Insert;
        case Qt::Key_Delete: return XK_KP_Delete;
        default: break;
        }
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return XK_F1 + static_cast<xcb_keysym_t>(key - Qt::Key_F1);
    }
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_ISO_Left_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_SysReq: return XK_Sys_Req;
    case Qt::Key_Clear: return XK_Clear;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Menu: return XK_Menu;
    case Qt::Key_Help: return XK_Help;
    default: break;
    }
    if (key >= 0x20 && key <= 0xff) {
        // Qt names letters by their upper case; the keyboard map lists the lower case first.
        const bool upperLetter = (key >= 'A' && key <= 'Z') || (key >= 0xc0 && key <= 0xde && key != 0xd7);
        return static_cast<xcb_keysym_t>(upperLetter ? key + 0x20 : key);
    }
    return 0;
}

class X11HotKeyBackend final : public HotKeyBackend {
public:
    X11HotKeyBackend();
    ~X11HotKeyBackend() override;

    bool isAvailable() const override { return connection_ != nullptr && reason_.isEmpty(); }
    QString unavailableReason() const override { return reason_; }
    bool grab(int id, const KeyChord& chord) override;
    void ungrab(int id) override;

private:
    struct Grab {
        KeyChord chord;
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t modifiers = 0;
        bool active = false;
    };

    bool grabOnServer(Grab& grab);
    void ungrabOnServer(Grab& grab);
    // The grab variants: the chord's modifiers with and without Caps Lock and Num Lock, which
    // the user should not have to switch off for a shortcut to work.
    std::array<std::uint16_t, 4> variants(std::uint16_t modifiers) const;
    std::uint16_t relevantMask() const;
    void readModifierMasks();
    void readEvents();
    void readEventsLater();
    void keyboardMappingChanged();
    bool enableDetectableAutoRepeat();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    QString reason_;
    std::map<int, Grab> grabs_;
    // The keys that went down as a grabbed chord, to the id of their grab: the release carries
    // whatever modifiers are still held, so it is matched by key alone.
    std::map<xcb_keycode_t, int> down_;
    std::uint16_t altMask_ = XCB_MOD_MASK_1;
    std::uint16_t superMask_ = XCB_MOD_MASK_4;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;
};

X11HotKeyBackend::X11HotKeyBackend()
{
    const char* error = nullptr;
    connection_ = x11::openOwnConnection(&root_, &error);
    if (connection_ == nullptr) {
        reason_ = QString::fromLatin1(error);
        return;
    }
    symbols_ = xcb_key_symbols_alloc(connection_);
    readModifierMasks();
    if (!enableDetectableAutoRepeat()) {
        // Then the server repeats a held key as release and press pairs; GlobalHotKeys folds the
        // pairs that arrive together.
        platformLog(PlatformLogLevel::info,
                    QStringLiteral("The X server offers no detectable auto-repeat; held global hot keys repeat as key pairs"));
    }
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    notifier_.reset();
    if (connection_ == nullptr) {
        return;
    }
    if (!xcb_connection_has_error(connection_)) {
        for (auto& [id, grab] : grabs_) {
            ungrabOnServer(grab);
        }
        xcb_flush(connection_);
    }
    if (symbols_ != nullptr) {
        xcb_key_symbols_free(symbols_);
    }
    xcb_disconnect(connection_);
}

bool X11HotKeyBackend::grab(int id, const KeyChord& chord)
{
    if (!isAvailable() || !chord.isValid() || grabs_.count(id) > 0) {
        return false;
    }
    Grab grab;
    grab.chord = chord;
    if (!grabOnServer(grab)) {
        return false;
    }
    grabs_[id] = std::move(grab);
    return true;
}

void X11HotKeyBackend::ungrab(int id)
{
    const auto found = grabs_.find(id);
    if (found == grabs_.end()) {
        return;
    }
    if (isAvailable()) {
        ungrabOnServer(found->second);
        xcb_flush(connection_);
    }
    std::erase_if(down_, [id](const auto& entry) { return entry.second == id; });
    grabs_.erase(found);
}

std::array<std::uint16_t, 4> X11HotKeyBackend::variants(std::uint16_t modifiers) const
{
    const auto lock = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK);
    return {modifiers, static_cast<std::uint16_t>(modifiers | lock), static_cast<std::uint16_t>(modifiers | numLockMask_),
            static_cast<std::uint16_t>(modifiers | lock | numLockMask_)};
}

std::uint16_t X11HotKeyBackend::relevantMask() const
{
    return XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | altMask_ | superMask_;
}

bool X11HotKeyBackend::grabOnServer(Grab& grab)
{
    grab.active = false;
    grab.keycodes.clear();
    const xcb_keysym_t keysym = keysymForKey(grab.chord.key, grab.chord.isKeypad());
    if (keysym == 0 || symbols_ == nullptr) {
        return false;
    }
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (std::find(grab.keycodes.begin(), grab.keycodes.end(), *code) == grab.keycodes.end()) {
                grab.keycodes.push_back(*code);
            }
        }
        std::free(codes);
    }
    if (grab.keycodes.empty()) {
        return false;
    }
    std::uint16_t modifiers = 0;
    const Qt::KeyboardModifiers chordModifiers = grab.chord.modifiers;
    if (chordModifiers.testFlag(Qt::ShiftModifier)) {
        modifiers |= XCB_MOD_MASK_SHIFT;
    }
    if (chordModifiers.testFlag(Qt::ControlModifier)) {
        modifiers |= XCB_MOD_MASK_CONTROL;
    }
    if (chordModifiers.testFlag(Qt::AltModifier)) {
        modifiers |= altMask_;
    }
    if (chordModifiers.testFlag(Qt::MetaModifier)) {
        modifiers |= superMask_;
    }
    grab.modifiers = modifiers;

    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : grab.keycodes) {
        for (const std::uint16_t variant : variants(modifiers)) {
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, variant, code, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
        }
    }
    bool failed = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            failed = true; // BadAccess: another program holds the chord.
            std::free(error);
        }
    }
    // Waiting for the answers may have read events off the socket; they are handled in the
    // next turn of the event loop, since no new data will wake the notifier for them.
    readEventsLater();
    if (failed) {
        ungrabOnServer(grab);
        xcb_flush(connection_);
        return false;
    }
    grab.active = true;
    return true;
}

void X11HotKeyBackend::ungrabOnServer(Grab& grab)
{
    for (const xcb_keycode_t code : grab.keycodes) {
        for (const std::uint16_t variant : variants(grab.modifiers)) {
            xcb_ungrab_key(connection_, code, root_, variant);
        }
    }
    grab.active = false;
}

void X11HotKeyBackend::readModifierMasks()
{
    altMask_ = XCB_MOD_MASK_1;
    superMask_ = XCB_MOD_MASK_4;
    numLockMask_ = XCB_MOD_MASK_2;
    xcb_get_modifier_mapping_reply_t* reply
        = xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (reply == nullptr || symbols_ == nullptr) {
        std::free(reply);
        return;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    bool altFound = false;
    bool superFound = false;
    bool numLockFound = false;
    // Shift, Lock and Control are fixed; Mod1 to Mod5 carry whatever the keyboard map puts there.
    for (int modifier = 3; modifier < 8; ++modifier) {
        const auto mask = static_cast<std::uint16_t>(1u << modifier);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0) {
                continue;
            }
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols_, code, column);
                if (!altFound && (keysym == XK_Alt_L || keysym == XK_Alt_R)) {
                    altMask_ = mask;
                    altFound = true;
                } else if (!superFound && (keysym == XK_Super_L || keysym == XK_Super_R)) {
                    superMask_ = mask;
                    superFound = true;
                } else if (!numLockFound && keysym == XK_Num_Lock) {
                    numLockMask_ = mask;
                    numLockFound = true;
                }
            }
        }
    }
    std::free(reply);
}

void X11HotKeyBackend::readEventsLater()
{
    QMetaObject::invokeMethod(notifier_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

bool X11HotKeyBackend::enableDetectableAutoRepeat()
{
    // A held key then repeats as presses alone and goes up once, so no release of a held chord
    // ever reaches us before the key really goes up, however the events are split across reads.
    auto version = xcb_xkb_use_extension_reply(
        connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = version != nullptr && version->supported;
    std::free(version);
    if (!supported) {
        return false;
    }
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    auto flags = xcb_xkb_per_client_flags_reply(
        connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    const bool enabled = flags != nullptr && (flags->value & flag) != 0;
    std::free(flags);
    return enabled;
}

void X11HotKeyBackend::readEvents()
{
    if (!isAvailable()) {
        return;
    }
    std::vector<RawHotKeyEvent> batch;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80);
        if (type == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const std::uint16_t state = key->state & relevantMask();
            for (const auto& [id, grab] : grabs_) {
                const bool ownsKey
                    = std::find(grab.keycodes.begin(), grab.keycodes.end(), key->detail) != grab.keycodes.end();
                if (grab.active && ownsKey && grab.modifiers == state) {
                    down_[key->detail] = id;
                    batch.push_back({id, RawHotKeyEvent::Type::press, key->time});
                    break;
                }
            }
        } else if (type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
            const auto found = down_.find(key->detail);
            if (found != down_.end()) {
                batch.push_back({found->second, RawHotKeyEvent::Type::release, key->time});
                down_.erase(found);
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            if (mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER) {
                xcb_refresh_keyboard_mapping(symbols_, mapping);
                // Grabbed at once, so that the keys that follow in this read already meet the new
                // grabs. Keys that are down stay down: their release is still theirs.
                keyboardMappingChanged();
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        reason_ = QStringLiteral("the connection to the X server was lost");
        notifier_->setEnabled(false);
        down_.clear();
    }
    deliver(batch);
}

void X11HotKeyBackend::keyboardMappingChanged()
{
    // The same chord may now sit on other keys or other modifier bits: grab it anew.
    for (auto& [id, grab] : grabs_) {
        ungrabOnServer(grab);
    }
    xcb_flush(connection_);
    readModifierMasks();
    for (auto& [id, grab] : grabs_) {
        if (!grabOnServer(grab)) {
            qWarning("Global hot key %d could not be grabbed again after a keyboard map change", id);
        }
    }
}

} // namespace

std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend()
{
    return std::make_unique<X11HotKeyBackend>();
}

} // namespace ambrix::platform
