#pragma once

#include "app/KeySymbols.h"
#include "platform/input/KeyChord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>

namespace ambrix::platform {
class GlobalHotKeys;
class UserDefaults;
} // namespace ambrix::platform

namespace ambrix {

// A keyboard shortcut: a Qt key with Ctrl, Alt, Shift and Meta (the Super key), plus
// Qt::KeypadModifier when the key is on the numeric keypad.
struct Shortcut {
    int key = 0;
    Qt::KeyboardModifiers modifiers;

    Shortcut() = default;
    // Keeps only the modifiers listed above.
    Shortcut(int key, Qt::KeyboardModifiers modifiers);

    bool isValid() const;
    bool isKeypad() const { return modifiers.testFlag(Qt::KeypadModifier); }
    platform::KeyChord chord() const { return {key, modifiers}; }

    // The shortcut as one line of text with the keys' Linux names ("Alt+Space", "Ctrl+Shift+F5",
    // "Super+K"); see `modifierKeys`.
    QString displayText() const;
    // The text of the key: a special key's identifier ("space"), else the typed character ("k").
    QString keyText() const;
    // The keycaps that the guide shows.
    QList<DisplaySymbol> displaySymbols() const;

    // The shortcut that a key press records, or none: a lone modifier key or an unknown key
    // records nothing, and so does a key without Ctrl, Alt or Super unless it is a
    // function key, so that plain typing is never taken from every other program.
    static std::optional<Shortcut> fromKeyPress(int key, Qt::KeyboardModifiers modifiers);

    // Stored form: {"key": Qt key, "modifiers": Qt modifier bits}.
    QVariantMap toPropertyList() const;
    static std::optional<Shortcut> fromPropertyList(const QVariant& value);

    friend bool operator==(const Shortcut& a, const Shortcut& b) { return a.key == b.key && a.modifiers == b.modifiers; }
    friend bool operator!=(const Shortcut& a, const Shortcut& b) { return !(a == b); }
};

// Why a name's shortcut is not grabbed although it should be: the window system refused the grab
// because another program holds the keys, or this session lets no program grab keys at all.
enum class ShortcutRefusal { none, taken, unavailable };

// The named global keyboard shortcuts: each name has a recorded shortcut (or its default) and an
// action that runs on the main thread when the shortcut is released. A shortcut is grabbed for
// the whole session while its name has an action; a change of the shortcut grabs the new one.
class GlobalShortcuts : public QObject {
    Q_OBJECT

public:
    // Over the application's user defaults and the session's hot keys. Main thread only.
    static GlobalShortcuts& shared();
    GlobalShortcuts(platform::UserDefaults& defaults, platform::GlobalHotKeys& hotKeys, QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    // The shortcut that toggles the launcher; default Alt+Space.
    static const QString launchApp;

    // The shortcut a name has when nothing is recorded for it.
    static std::optional<Shortcut> defaultShortcut(const QString& name);
    // The user-defaults key under which a name's shortcut is kept ("GlobalShortcut.<name>"):
    // the shortcut's dictionary, or an empty dictionary once the user removed it.
    static QString storageKey(const QString& name);

    // The shortcut in force: the recorded one; the default when nothing is recorded (or the
    // stored value is unreadable); none once the user removed it.
    std::optional<Shortcut> shortcut(const QString& name) const;
    // Records a shortcut for the name; none keeps no shortcut until another is recorded.
    void setShortcut(const QString& name, const std::optional<Shortcut>& shortcut);
    // Forgets what was recorded, so that the default applies again.
    void reset(const QString& name);

    // Registers the action run on key release of the named shortcut (replacing an earlier one).
    void onKeyUp(const QString& name, std::function<void()> action);
    void removeAction(const QString& name);

    // Whether this session can grab keys at all (X11 yes, Wayland no).
    bool isAvailable() const;
    // Whether the name's shortcut is grabbed now.
    bool isActive(const QString& name) const;
    // Why the name's shortcut could not be grabbed at its last try; none while it is grabbed, and
    // while nothing should be grabbed (no shortcut, no action, paused).
    ShortcutRefusal refusal(const QString& name) const;
    // Tries once more to grab a refused shortcut: the program that held the keys may have let go.
    void retryRefused(const QString& name);
    // While paused nothing is grabbed, so that a recorder in our own window sees every key.
    void setPaused(bool paused);

signals:
    // The shortcut of the name was recorded, removed or reset.
    void shortcutChanged(const QString& name);
    // The name's refusal changed (see refusal()).
    void refusalChanged(const QString& name);

private:
    struct Entry {
        std::function<void()> action;
        int grabId = 0;
        std::optional<Shortcut> grabbed;
        ShortcutRefusal refusal = ShortcutRefusal::none;
        // The shortcut refused since the last grab that held, so that only a refusal of its
        // retry is logged.
        std::optional<Shortcut> refusedOnce;
        // The shortcut whose refusal was logged last, so that a retry logs no second warning.
        std::optional<Shortcut> loggedRefusal;
    };

    void updateGrab(const QString& name);
    void grab(const QString& name, Entry& entry, const std::optional<Shortcut>& wanted);
    void releaseGrab(Entry& entry);
    void keyReleased(int grabId);

    platform::UserDefaults& defaults_;
    platform::GlobalHotKeys& hotKeys_;
    std::map<QString, Entry> entries_;
    bool paused_ = false;
    bool reportedUnavailable_ = false;
};

} // namespace ambrix
