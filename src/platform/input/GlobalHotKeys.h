#pragma once

#include "platform/input/HotKeyBackend.h"
#include "platform/input/KeyChord.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <set>

namespace ambrix::platform {

// Session-wide hot keys: a chord is grabbed for the whole session, whichever window has the
// focus, and its presses and releases are reported on the main thread. The window system's
// auto-repeat is folded away: a held chord reports one release, when its key really goes up.
class GlobalHotKeys : public QObject {
    Q_OBJECT

public:
    using Id = int;

    // The hot keys of this session: X11 when the application runs on X11, else a service that
    // reports itself unavailable (Wayland, offscreen). Created on the main thread on first use.
    static GlobalHotKeys& shared();

    explicit GlobalHotKeys(std::unique_ptr<HotKeyBackend> backend, QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    bool isAvailable() const;
    QString unavailableReason() const;

    // Grabs `chord`; returns its id (greater than 0), or 0 when it cannot be grabbed: the
    // service is unavailable, the keyboard lacks the key, or the chord is held already (here or
    // by another program).
    Id registerHotKey(const KeyChord& chord);
    void unregisterHotKey(Id id);
    bool isRegistered(Id id) const;
    // The chord of a registered id (an invalid chord for any other id).
    KeyChord chord(Id id) const;

    HotKeyBackend& backend() const { return *backend_; }

signals:
    // The chord went down; `autoRepeat` when it was down already (the key is being held).
    void pressed(int id, bool autoRepeat);
    // The chord's key went up: once per press however long it was held.
    void released(int id);

private:
    void receive(const std::vector<RawHotKeyEvent>& batch);

    std::unique_ptr<HotKeyBackend> backend_;
    std::map<Id, KeyChord> chords_;
    std::set<Id> down_;
    Id nextId_ = 1;
};

} // namespace ambrix::platform
