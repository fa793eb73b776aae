/*
 * Stands between one HotKeyBackend and the rest of the program. registerHotKey grabs a chord under
 * a fresh id and records it in chords_. The backend's batches come back through the sink set in
 * the constructor to receive(), which turns them into pressed and released signals. down_ holds
 * the ids whose key is down, so a press while down counts as a repeat and a release is emitted
 * once. The destructor ungrabs every chord and clears the sink.
 */
#include "platform/input/GlobalHotKeys.h"

#include <QGuiApplication>
#include <QPointer>

namespace ambrix::platform {

GlobalHotKeys& GlobalHotKeys::shared()
{
    // Built once, on the first call. The backend is chosen by Qt's platform name, and any platform
    // but xcb gets a backend made unavailable with its reason.
    static auto* hotKeys = [] {
        const QString platform = QGuiApplication::platformName();
        std::unique_ptr<HotKeyBackend> backend;
        if (platform == QLatin1String("xcb")) {
            backend = makeX11HotKeyBackend();
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            backend = makeUnavailableHotKeyBackend(QStringLiteral("Wayland lets no program grab keys for the whole session"));
        } else {
            backend = makeUnavailableHotKeyBackend(
                QStringLiteral("global hot keys need X11 (the window system here is \"%1\")").arg(platform));
        }
        return new GlobalHotKeys(std::move(backend));
    }();
    return *hotKeys;
}

GlobalHotKeys::GlobalHotKeys(std::unique_ptr<HotKeyBackend> backend, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
{
    backend_->setSink([this](const std::vector<RawHotKeyEvent>& batch) { receive(batch); });
}

GlobalHotKeys::~GlobalHotKeys()
{
    for (const auto& [id, chord] : chords_) {
        backend_->ungrab(id);
    }
    backend_->setSink({});
}

bool GlobalHotKeys::isAvailable() const
{
    return backend_->isAvailable();
}

QString GlobalHotKeys::unavailableReason() const
{
    return backend_->unavailableReason();
}

GlobalHotKeys::Id GlobalHotKeys::registerHotKey(const KeyChord& chord)
{
    if (!chord.isValid() || !backend_->isAvailable()) {
        return 0;
    }
    for (const auto& [id, registered] : chords_) {
        if (registered == chord) {
            return 0; // A chord has one owner; a second grab would take it from the first.
        }
    }
    // Ids start at 1 and are never reused, so 0 can stand for failure. A failed grab still uses up
    // its id.
    const Id id = nextId_++;
    if (!backend_->grab(id, chord)) {
        return 0;
    }
    chords_[id] = chord;
    return id;
}

void GlobalHotKeys::unregisterHotKey(Id id)
{
    if (chords_.erase(id) > 0) {
        backend_->ungrab(id);
    }
    down_.erase(id);
}

bool GlobalHotKeys::isRegistered(Id id) const
{
    return chords_.count(id) > 0;
}

KeyChord GlobalHotKeys::chord(Id id) const
{
    const auto found = chords_.find(id);
    return found != chords_.end() ? found->second : KeyChord();
}

void GlobalHotKeys::receive(const std::vector<RawHotKeyEvent>& batch)
{
    // A handler may unregister keys or release this object; stop as soon as it is gone.
    QPointer<GlobalHotKeys> self(this);
    for (std::size_t i = 0; i < batch.size() && self; ++i) {
        const RawHotKeyEvent& event = batch[i];
        if (!isRegistered(event.grabId)) {
            continue;
        }
        if (event.type == RawHotKeyEvent::Type::press) {
            const bool wasDown = !down_.insert(event.grabId).second;
            emit pressed(event.grabId, wasDown);
            continue;
        }
        // X11 reports an auto-repeat as a release followed by a press with the same time
        // stamp, read together; the key never went up.
        if (i + 1 < batch.size()) {
            const RawHotKeyEvent& next = batch[i + 1];
            if (next.type == RawHotKeyEvent::Type::press && next.grabId == event.grabId && next.time == event.time) {
                // For example, a release and a press of id 1, both at time 1005, become one
                // pressed(1, true) when 1 was down.
                ++i;
                const bool wasDown = !down_.insert(event.grabId).second;
                emit pressed(event.grabId, wasDown);
                continue;
            }
        }
        // A release of an id not in down_ emits nothing, so each press gets at most one released.
        if (down_.erase(event.grabId) > 0) {
            emit released(event.grabId);
        }
    }
}

} // namespace ambrix::platform
