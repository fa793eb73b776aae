/*
 * Shortcut is a key with its modifiers cut down to the chord modifiers, checked for validity and
 * stored as a two-integer dictionary. GlobalShortcuts keeps each named shortcut in user defaults,
 * where a missing value means the default and an empty dictionary means removed, and an entry per
 * name that has an action. updateGrab is the one path that brings registration with GlobalHotKeys
 * in line with the setting, the action and the paused state, recording why a grab was refused.
 * When a registered key is released, the matching action is queued on the main queue.
 */
#include "app/GlobalShortcuts.h"

#include "app/LogManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/input/GlobalHotKeys.h"


namespace ambrix {

namespace {

// Only integer types count, so a stored string "32" or a floating-point number is rejected rather
// than converted.
std::optional<qint64> integerIn(const QVariantMap& map, const QString& key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd()) {
        return std::nullopt;
    }
    const int type = found->typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::ULongLong) {
        return found->toLongLong();
    }
    return std::nullopt;
}

// A shortcut whose key is one of these is invalid, since such a key only changes other keys.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

// MARK: - Shortcut

Shortcut::Shortcut(int key, Qt::KeyboardModifiers modifiers)
    : key(key)
    , modifiers(modifiers & platform::KeyChord::chordModifiers)
{
}

bool Shortcut::isValid() const
{
    return key > 0 && key != Qt::Key_unknown && !isModifierKey(key);
}

QString Shortcut::displayText() const
{
    return isValid() ? shortcutText(key, modifiers) : QString();
}

QString Shortcut::keyText() const
{
    return isValid() ? ambrix::keyText(key, isKeypad()) : QString();
}

QList<DisplaySymbol> Shortcut::displaySymbols() const
{
    return isValid() ? ambrix::displaySymbols(key, modifiers) : QList<DisplaySymbol>();
}

std::optional<Shortcut> Shortcut::fromKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift+Tab arrives as its own key.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    const Shortcut shortcut(key, modifiers);
    if (!shortcut.isValid()) {
        return std::nullopt;
    }
    // Without Control, Alt or Meta only F1 to F35 are accepted: Shift+A or a bare letter is
    // refused, Shift+F5 passes.
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    const bool commandLike = shortcut.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!functionKey && !commandLike) {
        return std::nullopt;
    }
    return shortcut;
}

QVariantMap Shortcut::toPropertyList() const
{
    // Written as 64-bit integers, which integerIn accepts on reading.
    return {{QStringLiteral("key"), qint64(key)}, {QStringLiteral("modifiers"), qint64(modifiers.toInt())}};
}

std::optional<Shortcut> Shortcut::fromPropertyList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    const std::optional<qint64> key = integerIn(map, QStringLiteral("key"));
    const std::optional<qint64> modifiers = integerIn(map, QStringLiteral("modifiers"));
    // The key must fit an int; a missing modifiers entry means none, but a present one must be an
    // integer. {"key": 32} alone reads as Space with no modifiers.
    if (!key || *key <= 0 || *key > 0x7fffffff || (map.contains(QStringLiteral("modifiers")) && !modifiers)) {
        return std::nullopt;
    }
    const Shortcut shortcut(int(*key), Qt::KeyboardModifiers::fromInt(int(modifiers.value_or(0))));
    if (!shortcut.isValid()) {
        return std::nullopt;
    }
    return shortcut;
}

// MARK: - GlobalShortcuts

const QString GlobalShortcuts::launchApp = QStringLiteral("launchApp");

GlobalShortcuts& GlobalShortcuts::shared()
{
    // Created once on first use and never deleted, so its destructor does not run for the shared
    // instance.
    static auto* shortcuts = new GlobalShortcuts(platform::UserDefaults::standard(), platform::GlobalHotKeys::shared());
    return *shortcuts;
}

GlobalShortcuts::GlobalShortcuts(platform::UserDefaults& defaults, platform::GlobalHotKeys& hotKeys, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , hotKeys_(hotKeys)
{
    connect(&hotKeys_, &platform::GlobalHotKeys::released, this, &GlobalShortcuts::keyReleased);
}

GlobalShortcuts::~GlobalShortcuts()
{
    // Every held grab is unregistered so none stays with the window system after this object is
    // gone.
    for (auto& [name, entry] : entries_) {
        releaseGrab(entry);
    }
}

std::optional<Shortcut> GlobalShortcuts::defaultShortcut(const QString& name)
{
    if (name == launchApp) {
        return Shortcut(Qt::Key_Space, Qt::AltModifier);
    }
    return std::nullopt;
}

QString GlobalShortcuts::storageKey(const QString& name)
{
    return QStringLiteral("GlobalShortcut.") + name;
}

std::optional<Shortcut> GlobalShortcuts::shortcut(const QString& name) const
{
    const std::optional<QVariant> stored = defaults_.object(storageKey(name));
    if (!stored) {
        return defaultShortcut(name);
    }
    // An empty dictionary records that the user removed the shortcut.
    if (stored->typeId() == QMetaType::QVariantMap && stored->toMap().isEmpty()) {
        return std::nullopt;
    }
    if (auto recorded = Shortcut::fromPropertyList(*stored)) {
        return recorded;
    }
    // A stored value that cannot be read falls back to the default rather than to no shortcut.
    return defaultShortcut(name);
}

void GlobalShortcuts::setShortcut(const QString& name, const std::optional<Shortcut>& shortcut)
{
    // An invalid shortcut is stored as the empty dictionary, meaning removed, not as a return to
    // the default.
    if (shortcut && shortcut->isValid()) {
        defaults_.setObject(storageKey(name), shortcut->toPropertyList());
    } else {
        defaults_.setObject(storageKey(name), QVariantMap());
    }
    updateGrab(name);
    emit shortcutChanged(name);
}

void GlobalShortcuts::reset(const QString& name)
{
    // With the value gone, shortcut() answers the default again.
    defaults_.remove(storageKey(name));
    updateGrab(name);
    emit shortcutChanged(name);
}

void GlobalShortcuts::onKeyUp(const QString& name, std::function<void()> action)
{
    // The entry is created on first use; updateGrab leaves an existing grab alone when the
    // shortcut it holds is still the wanted one.
    entries_[name].action = std::move(action);
    updateGrab(name);
}

void GlobalShortcuts::removeAction(const QString& name)
{
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        return;
    }
    // Read before the entry is erased, to know whether a refusal has disappeared with it.
    const bool refused = found->second.refusal != ShortcutRefusal::none;
    releaseGrab(found->second);
    entries_.erase(found);
    if (refused) {
        emit refusalChanged(name);
    }
}

bool GlobalShortcuts::isAvailable() const
{
    return hotKeys_.isAvailable();
}

bool GlobalShortcuts::isActive(const QString& name) const
{
    const auto found = entries_.find(name);
    return found != entries_.end() && found->second.grabId != 0;
}

void GlobalShortcuts::setPaused(bool paused)
{
    if (paused_ == paused) {
        return;
    }
    paused_ = paused;
    for (auto& [name, entry] : entries_) {
        updateGrab(name);
    }
}

void GlobalShortcuts::releaseGrab(Entry& entry)
{
    if (entry.grabId != 0) {
        hotKeys_.unregisterHotKey(entry.grabId);
    }
    entry.grabId = 0;
    // Cleared with the id so updateGrab never sees a stale grabbed shortcut as a match.
    entry.grabbed.reset();
}

ShortcutRefusal GlobalShortcuts::refusal(const QString& name) const
{
    const auto found = entries_.find(name);
    return found != entries_.end() ? found->second.refusal : ShortcutRefusal::none;
}

void GlobalShortcuts::retryRefused(const QString& name)
{
    if (refusal(name) != ShortcutRefusal::none) {
        updateGrab(name);
    }
}

void GlobalShortcuts::updateGrab(const QString& name)
{
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        return;
    }
    Entry& entry = found->second;
    // Paused, or with no action, nothing is wanted: the grab is released and not replaced.
    const std::optional<Shortcut> wanted = (paused_ || !entry.action) ? std::nullopt : shortcut(name);
    // A refused entry has grabId 0, so an unchanged shortcut is still tried again.
    if (entry.grabId != 0 && entry.grabbed == wanted) {
        return;
    }
    // Compared across release and grab so refusalChanged is emitted only when the reason really
    // changes.
    const ShortcutRefusal before = entry.refusal;
    releaseGrab(entry);
    grab(name, entry, wanted);
    if (entry.refusal != before) {
        emit refusalChanged(name);
    }
}

void GlobalShortcuts::grab(const QString& name, Entry& entry, const std::optional<Shortcut>& wanted)
{
    // Cleared first, so an entry that wants nothing ends with no refusal.
    entry.refusal = ShortcutRefusal::none;
    if (!wanted) {
        return;
    }
    if (!hotKeys_.isAvailable()) {
        entry.refusal = ShortcutRefusal::unavailable;
        // Logged once for the object's lifetime, however many names are refused for this reason.
        if (!reportedUnavailable_) {
            reportedUnavailable_ = true;
            LogManager::shared().log(
                QStringLiteral("Global shortcuts are unavailable: %1").arg(hotKeys_.unavailableReason()), LogLevel::warning);
        }
        return;
    }
    entry.grabId = hotKeys_.registerHotKey(wanted->chord());
    if (entry.grabId == 0) {
        entry.refusal = ShortcutRefusal::taken;
        // A first refusal is not blamed on another program yet: right after a restart the window
        // system may still hold the ended instance's grab for a moment, and the retry takes the
        // keys. Refused a second time, the keys are held by someone else.
        if (entry.refusedOnce != wanted) {
            // Alt+Space refused once is only noted; refused again it is logged, later refusals of
            // it stay silent, and a successful grab clears both records.
            entry.refusedOnce = wanted;
        } else if (entry.loggedRefusal != wanted) {
            entry.loggedRefusal = wanted;
            LogManager::shared().log(QStringLiteral("The shortcut %1 of \"%2\" could not be registered; another program may hold it")
                                         .arg(wanted->displayText(), name),
                                     LogLevel::warning);
        }
        return;
    }
    entry.grabbed = wanted;
    entry.refusedOnce.reset();
    entry.loggedRefusal.reset();
}

void GlobalShortcuts::keyReleased(int grabId)
{
    // The first entry holding this id with an action wins; an id held by no entry is ignored.
    for (const auto& [name, entry] : entries_) {
        if (entry.grabId == grabId && entry.action) {
            // The action runs in its own turn of the main queue: it may record, reset or remove
            // shortcuts without pulling the grab from under the key event being handled.
            platform::DispatchQueue::main().async(entry.action);
            return;
        }
    }
}

} // namespace ambrix
