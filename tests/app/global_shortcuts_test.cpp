/*
 * Tests GlobalShortcuts, which maps named actions to key chords kept in user defaults and grabs
 * those chords through GlobalHotKeys. Each test gets a fresh defaults domain and a
 * FakeHotKeyBackend it drives by hand. press, release, autoRepeat and send inject raw events,
 * grabbedChords shows what is held, and setTakenByOtherProgram and setAvailable produce refusals.
 * Actions run on the main queue, so tests drain it after key events and before counting. Later
 * tests cover refusal reasons and their logging, the shared instance, and how Shortcut records and
 * displays chords.
 */
#include "app/GlobalShortcuts.h"
#include "app/LogManager.h"
#include "platform/defaults/PropertyList.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/FakeHotKeyBackend.h"
#include "platform/input/GlobalHotKeys.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ambrix;
using platform::FakeHotKeyBackend;
using platform::GlobalHotKeys;
using platform::KeyChord;
using platform::RawHotKeyEvent;
using platform::UserDefaults;

namespace {

// The chord that launchApp grabs by default, in the form the fake reports grabs.
const KeyChord altSpace{Qt::Key_Space, Qt::AltModifier};
const KeyChord controlMetaL{Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier};

// Shortcuts over their own defaults domain and a hand-driven hot-key backend.
class GlobalShortcutsTest : public ::testing::Test {
protected:
    // The counter gives each test its own domain, so a shortcut stored by one test never reaches
    // the next.
    void SetUp() override
    {
        static int counter = 0;
        domain = QStringLiteral("test.shortcuts.%1").arg(++counter);
        defaults = std::make_unique<UserDefaults>(domain);
        auto backend = std::make_unique<FakeHotKeyBackend>();
        // The raw pointer is taken before GlobalHotKeys takes ownership of the backend; it stays
        // valid for as long as hotKeys lives.
        fake = backend.get();
        hotKeys = std::make_unique<GlobalHotKeys>(std::move(backend));
        shortcuts = std::make_unique<GlobalShortcuts>(*defaults, *hotKeys);
    }
    void TearDown() override
    {
        // The shortcuts go first, while the hotKeys and defaults they hold references to still
        // exist. Draining the queue afterwards keeps queued work from running in the next test.
        shortcuts.reset();
        test::drainMainQueue();
    }

    void countLaunches()
    {
        // Registering an action is what makes the shortcut grab its chord, as a later test shows.
        shortcuts->onKeyUp(GlobalShortcuts::launchApp, [this] { ++launches; });
    }
    // A full press and release of a chord, with the main queue run afterwards.
    void type(const KeyChord& chord)
    {
        fake->press(chord);
        fake->release(chord);
        test::drainMainQueue();
    }

    // The lines in the file log that blame another program for refused keys.
    static qsizetype refusalLines()
    {
        // Waiting for the log first makes lines already handed to it appear in the files. Every
        // file in the directory is counted, so callers compare against a count taken beforehand.
        LogManager::shared().waitUntilIdle();
        const QDir logs(LogManager::shared().logDirectory());
        qsizetype count = 0;
        for (const QString& name : logs.entryList(QDir::Files)) {
            count += test::readFile(logs.filePath(name)).count("another program may hold it");
        }
        return count;
    }

    QString domain;
    std::unique_ptr<UserDefaults> defaults;
    FakeHotKeyBackend* fake = nullptr;
    std::unique_ptr<GlobalHotKeys> hotKeys;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    // Runs of the launchApp action counted by countLaunches.
    int launches = 0;
};

} // namespace

TEST_F(GlobalShortcutsTest, AFreshInstallationTogglesWithOptionSpaceWithoutWritingAnything)
{
    EXPECT_EQ(GlobalShortcuts::defaultShortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_Space, Qt::AltModifier));
    EXPECT_EQ(shortcuts->shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_Space, Qt::AltModifier));
    // A name with no default and nothing stored has no shortcut at all.
    EXPECT_FALSE(shortcuts->shortcut(QStringLiteral("unknownName")).has_value());

    countLaunches();
    EXPECT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{altSpace});
    type(altSpace);
    EXPECT_EQ(launches, 1);
    // The default is used without being written, so the storage key stays absent.
    EXPECT_FALSE(defaults->contains(GlobalShortcuts::storageKey(GlobalShortcuts::launchApp)));
}

TEST_F(GlobalShortcutsTest, TheActionFiresOnceOnReleaseNeverOnPressOrRepeat)
{
    countLaunches();
    fake->press(altSpace);
    test::drainMainQueue();
    EXPECT_EQ(launches, 0) << "a press alone does nothing";

    // Held down: X11 repeats with release and press pairs of one time stamp.
    for (int i = 0; i < 5; ++i) {
        // Five repeats while the key is held, each a release and press pair with a single time
        // stamp.
        fake->autoRepeat(altSpace);
    }
    test::drainMainQueue();
    EXPECT_EQ(launches, 0) << "auto-repeat is not a release";

    fake->release(altSpace);
    // The release only queues the action; nothing runs until the main queue is drained.
    EXPECT_EQ(launches, 0) << "the action runs on the main queue, not inside the key event";
    test::drainMainQueue();
    EXPECT_EQ(launches, 1);

    // Repeats reported as presses only, and a stray release without a press.
    fake->press(altSpace);
    // Three presses and two releases add exactly one launch, taking the count from 1 to 2. The
    // extra presses count as repeats, and the second release has no press to end.
    fake->press(altSpace);
    fake->press(altSpace);
    fake->release(altSpace);
    fake->release(altSpace);
    test::drainMainQueue();
    EXPECT_EQ(launches, 2);

    // Two real presses in one read: the release and the next press carry different times.
    const std::uint32_t t = fake->nextTime();
    fake->send({{altSpace, RawHotKeyEvent::Type::press, t},
                {altSpace, RawHotKeyEvent::Type::release, t + 80},
                {altSpace, RawHotKeyEvent::Type::press, t + 200},
                {altSpace, RawHotKeyEvent::Type::release, t + 260}});
    test::drainMainQueue();
    EXPECT_EQ(launches, 4);
}

TEST_F(GlobalShortcutsTest, ThePressSignalMarksRepeats)
{
    countLaunches();
    // The pressed signal's second argument is the repeat flag. The first press carries false and
    // the auto-repeat carries true; the release adds no emission, which leaves two.
    QSignalSpy pressed(hotKeys.get(), &GlobalHotKeys::pressed);
    fake->press(altSpace);
    fake->autoRepeat(altSpace);
    fake->release(altSpace);
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_FALSE(pressed[0][1].toBool());
    EXPECT_TRUE(pressed[1][1].toBool());
}

TEST_F(GlobalShortcutsTest, ARecordedShortcutReplacesTheDefaultAndAResetBringsItBack)
{
    countLaunches();
    // setShortcut and reset each emit once, giving the two changes counted at the end.
    QSignalSpy changed(shortcuts.get(), &GlobalShortcuts::shortcutChanged);

    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier));
    // Recording a new chord lets go of the old grab, so only the new chord is held.
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{controlMetaL});
    type(altSpace);
    EXPECT_EQ(launches, 0) << "Option+Space was released to other programs";
    type(controlMetaL);
    EXPECT_EQ(launches, 1);

    // A reset deletes the stored key instead of writing the default back.
    shortcuts->reset(GlobalShortcuts::launchApp);
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{altSpace});
    EXPECT_FALSE(defaults->contains(GlobalShortcuts::storageKey(GlobalShortcuts::launchApp)));
    type(controlMetaL);
    EXPECT_EQ(launches, 1);
    type(altSpace);
    EXPECT_EQ(launches, 2);

    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toString(), GlobalShortcuts::launchApp);
}

TEST_F(GlobalShortcutsTest, RemovingTheShortcutLeavesNoKeyUntilOneIsRecorded)
{
    countLaunches();
    // Removing the shortcut with std::nullopt is stored, unlike reset, and that is why a restart
    // still reads no shortcut.
    shortcuts->setShortcut(GlobalShortcuts::launchApp, std::nullopt);
    EXPECT_FALSE(shortcuts->shortcut(GlobalShortcuts::launchApp).has_value());
    EXPECT_FALSE(shortcuts->isActive(GlobalShortcuts::launchApp));
    EXPECT_TRUE(fake->grabbedChords().isEmpty());
    type(altSpace);
    EXPECT_EQ(launches, 0);

    // Removal survives a new start; recording again grabs the new key.
    GlobalShortcuts restarted(*defaults, *hotKeys);
    EXPECT_FALSE(restarted.shortcut(GlobalShortcuts::launchApp).has_value());
    // F5 with no modifiers is a shortcut that can be recorded.
    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_F5, {}));
    type(KeyChord(Qt::Key_F5, {}));
    EXPECT_EQ(launches, 1);
}

TEST_F(GlobalShortcutsTest, TheRecordedShortcutIsStoredAndReadBackAfterARestart)
{
    // The keypad flag belongs to the shortcut and must survive storage.
    const Shortcut keypadFive(Qt::Key_5, Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    shortcuts->setShortcut(GlobalShortcuts::launchApp, keypadFive);

    // Another process reading the same file sees the dictionary under the name's own key.
    const auto file = platform::PropertyList::readFile(defaults->filePath());
    ASSERT_TRUE(file.has_value());
    const QVariant stored = file->toMap().value(QStringLiteral("GlobalShortcut.launchApp"));
    ASSERT_EQ(stored.typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(stored.toMap().value(QStringLiteral("key")).toLongLong(), Qt::Key_5);

    // A new defaults object and a new backend over the same domain show that the shortcut is read
    // from the file, not from memory.
    UserDefaults reread(domain);
    auto fresh = std::make_unique<FakeHotKeyBackend>();
    FakeHotKeyBackend* freshFake = fresh.get();
    GlobalHotKeys freshHotKeys(std::move(fresh));
    GlobalShortcuts restarted(reread, freshHotKeys);
    EXPECT_EQ(restarted.shortcut(GlobalShortcuts::launchApp), keypadFive);
    int fired = 0;
    restarted.onKeyUp(GlobalShortcuts::launchApp, [&fired] { ++fired; });
    // chord() of the keypad shortcut is what gets grabbed.
    EXPECT_EQ(freshFake->grabbedChords(), QList<KeyChord>{keypadFive.chord()});
    freshFake->press(keypadFive.chord());
    freshFake->release(keypadFive.chord());
    test::drainMainQueue();
    EXPECT_EQ(fired, 1);
}

TEST_F(GlobalShortcutsTest, AnUnreadableStoredValueReadsAsTheDefault)
{
    const QString key = GlobalShortcuts::storageKey(GlobalShortcuts::launchApp);
    // The unreadable values are a plain string, a key given as text, a zero key, a negative key, a
    // modifier key used as the key, modifiers given as text, and no key at all.
    const QVariant unreadable[] = {
        QStringLiteral("Alt+Space"),
        QVariantMap{{QStringLiteral("key"), QStringLiteral("space")}},
        QVariantMap{{QStringLiteral("key"), qint64(0)}},
        QVariantMap{{QStringLiteral("key"), qint64(-7)}},
        QVariantMap{{QStringLiteral("key"), qint64(Qt::Key_Alt)}, {QStringLiteral("modifiers"), qint64(0)}},
        QVariantMap{{QStringLiteral("key"), qint64(Qt::Key_K)}, {QStringLiteral("modifiers"), QStringLiteral("alt")}},
        QVariantMap{{QStringLiteral("modifiers"), qint64(Qt::AltModifier)}},
    };
    for (const QVariant& value : unreadable) {
        // Tracing the value's XML form names the failing case.
        SCOPED_TRACE(QString::fromUtf8(platform::PropertyList::toXml(value)).toStdString());
        defaults->setObject(key, value);
        EXPECT_EQ(shortcuts->shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_Space, Qt::AltModifier));
    }
    // Modifier bits outside a shortcut's are dropped.
    defaults->setObject(key, QVariantMap{{QStringLiteral("key"), qint64(Qt::Key_K)},
                                         {QStringLiteral("modifiers"), qint64(Qt::AltModifier | Qt::GroupSwitchModifier)}});
    // GroupSwitchModifier is dropped and Alt is kept.
    EXPECT_EQ(shortcuts->shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_K, Qt::AltModifier));
}

TEST_F(GlobalShortcutsTest, ARecordedShortcutWaitsForItsActionAndAPauseReleasesEveryGrab)
{
    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier));
    // A stored shortcut grabs nothing until an action is registered for it.
    EXPECT_TRUE(fake->grabbedChords().isEmpty()) << "nothing is grabbed before an action is registered";
    countLaunches();
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{controlMetaL});

    // A pause lets go of every grab; the typed chord then reaches no action.
    shortcuts->setPaused(true);
    EXPECT_TRUE(fake->grabbedChords().isEmpty());
    type(controlMetaL);
    EXPECT_EQ(launches, 0);
    // Recording while paused grabs nothing until the pause ends.
    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_Space, Qt::AltModifier));
    EXPECT_TRUE(fake->grabbedChords().isEmpty());
    shortcuts->setPaused(false);
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{altSpace});

    // Removing the action lets go of its grab.
    shortcuts->removeAction(GlobalShortcuts::launchApp);
    EXPECT_TRUE(fake->grabbedChords().isEmpty());
    type(altSpace);
    EXPECT_EQ(launches, 0);
}

TEST_F(GlobalShortcutsTest, AnActionMayChangeItsOwnShortcut)
{
    // The action records a new shortcut for itself while it runs from the main queue.
    shortcuts->onKeyUp(GlobalShortcuts::launchApp, [this] {
        ++launches;
        shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier));
    });
    fake->press(altSpace);
    // The release and the following press arrive in one read. Only one launch is expected, and the
    // grab moves to the new chord.
    fake->send({{altSpace, RawHotKeyEvent::Type::release, fake->nextTime()}, {altSpace, RawHotKeyEvent::Type::press, fake->nextTime()}});
    test::drainMainQueue();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{controlMetaL});
}

TEST_F(GlobalShortcutsTest, AChordHeldElsewhereOrAnUnavailableSessionLeavesTheShortcutInactive)
{
    // A chord held by another program leaves the service available but the shortcut inactive.
    fake->setTakenByOtherProgram(altSpace, true);
    countLaunches();
    EXPECT_TRUE(shortcuts->isAvailable());
    EXPECT_FALSE(shortcuts->isActive(GlobalShortcuts::launchApp));
    // A later change that frees a chord is taken up.
    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier));
    EXPECT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));

    // Two names cannot share one chord.
    shortcuts->onKeyUp(QStringLiteral("other"), [] {});
    shortcuts->setShortcut(QStringLiteral("other"), Shortcut(Qt::Key_L, Qt::ControlModifier | Qt::MetaModifier));
    EXPECT_FALSE(shortcuts->isActive(QStringLiteral("other")));
    EXPECT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));

    // A backend that reports itself unavailable for the named session, so nothing can ever be
    // grabbed.
    GlobalHotKeys offline(platform::makeUnavailableHotKeyBackend(QStringLiteral("Wayland")));
    GlobalShortcuts onWayland(*defaults, offline);
    onWayland.onKeyUp(GlobalShortcuts::launchApp, [] {});
    EXPECT_FALSE(onWayland.isAvailable());
    EXPECT_FALSE(onWayland.isActive(GlobalShortcuts::launchApp));
    // Recording still works: only grabbing is unavailable.
    onWayland.setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_F6, {}));
    // The change written through onWayland is read back through the fixture's instance, because
    // both share the same defaults.
    EXPECT_EQ(shortcuts->shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_F6, {}));
}

// Why keys do not work is kept and announced: taken by another program until a retry finds them
// free, nothing while recording (paused), unavailable in a session that grabs nothing. A retry of
// keys still taken announces nothing.
TEST_F(GlobalShortcutsTest, ARefusedShortcutSaysWhyUntilARetryFindsItFree)
{
    QSignalSpy changes(shortcuts.get(), &GlobalShortcuts::refusalChanged);
    fake->setTakenByOtherProgram(altSpace, true);
    // Before any action is registered nothing has been tried, so there is nothing to refuse.
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::none) << "nothing is grabbed yet";
    countLaunches();
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::taken);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toString(), GlobalShortcuts::launchApp);

    shortcuts->retryRefused(GlobalShortcuts::launchApp);
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::taken);
    EXPECT_EQ(changes.count(), 1) << "still taken: no change to announce";

    shortcuts->setPaused(true);
    // Paused, the refusal reads as none; when the pause ends the grab is tried again and is
    // refused again.
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::none);
    shortcuts->setPaused(false);
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::taken);

    fake->setTakenByOtherProgram(altSpace, false);
    shortcuts->retryRefused(GlobalShortcuts::launchApp);
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::none);
    EXPECT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));
    type(altSpace);
    EXPECT_EQ(launches, 1);

    // With the backend unavailable, the next grab attempt reports unavailable instead of taken.
    fake->setAvailable(false);
    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_F6, {}));
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::unavailable);
    shortcuts->removeAction(GlobalShortcuts::launchApp);
    // Removing the action clears the refusal, and that change is announced for launchApp.
    EXPECT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::none);
    EXPECT_EQ(changes.last()[0].toString(), GlobalShortcuts::launchApp);
}

// Keys refused once are not yet blamed on another program: right after a restart the window
// system may hold them for the ended instance a moment longer, and the retry takes them. Keys
// refused at the retry too are logged, once however often they are tried. Before, the first
// refusal was logged although the retry took the keys.
TEST_F(GlobalShortcutsTest, ARefusalIsLoggedOnlyWhenItsRetryIsRefusedToo)
{
    // The log keeps its files by their real dates: the clock must agree with them.
    test::manualClock().setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    // Each case gives whether the chord is still held at the retries, how many retries run, and
    // how many log lines are expected.
    const struct {
        const char* what;
        bool heldAtRetry;
        int retries;
        qsizetype lines;
    } cases[] = {
        {"freed before the retry", false, 1, 0},
        {"still held at the retry", true, 1, 1},
        {"still held at three retries", true, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log files outlive each case and each test, so only lines added after this count are
        // compared.
        const qsizetype before = refusalLines();
        fake->setTakenByOtherProgram(altSpace, true);
        countLaunches();
        // The first grab is refused and the reason reads as taken, but it is not logged yet.
        ASSERT_EQ(shortcuts->refusal(GlobalShortcuts::launchApp), ShortcutRefusal::taken);
        EXPECT_EQ(refusalLines(), before) << "the first refusal was logged";
        fake->setTakenByOtherProgram(altSpace, c.heldAtRetry);
        for (int i = 0; i < c.retries; ++i) {
            shortcuts->retryRefused(GlobalShortcuts::launchApp);
        }
        EXPECT_EQ(shortcuts->isActive(GlobalShortcuts::launchApp), !c.heldAtRetry);
        // At most one line is added, even after three refused retries.
        EXPECT_EQ(refusalLines() - before, c.lines);
        // Removing the action lets the next case register and grab from the start.
        shortcuts->removeAction(GlobalShortcuts::launchApp);
    }
}

TEST(KeyboardShortcutsShared, TheSharedComponentIsUnavailableOffscreenButKeepsItsDefault)
{
    GlobalShortcuts& shared = GlobalShortcuts::shared();
    // shared() returns one instance every time.
    EXPECT_EQ(&shared, &GlobalShortcuts::shared());
    shared.onKeyUp(GlobalShortcuts::launchApp, [] {});
    // In this test environment the shared instance grabs nothing, yet it still reports the default
    // chord.
    EXPECT_FALSE(shared.isAvailable());
    EXPECT_EQ(shared.shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_Space, Qt::AltModifier));
    // The action is removed again so it does not stay in the shared instance for later tests.
    shared.removeAction(GlobalShortcuts::launchApp);
}

TEST(Shortcut, AKeyPressRecordsOnlyACommandLikeChord)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Shortcut> recorded;
    };
    // A modifier key alone, a letter alone or with only Shift, and an unknown key are not
    // recorded. Function keys are recorded with no modifiers, Backtab with Shift is recorded as
    // Tab, and GroupSwitchModifier is dropped while the keypad flag is kept.
    const Case cases[] = {
        {Qt::Key_Space, Qt::AltModifier, Shortcut(Qt::Key_Space, Qt::AltModifier)},
        {Qt::Key_Alt, Qt::AltModifier, std::nullopt},
        {Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, std::nullopt},
        {Qt::Key_A, {}, std::nullopt},
        {Qt::Key_A, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_unknown, Qt::ControlModifier, std::nullopt},
        {Qt::Key_F5, {}, Shortcut(Qt::Key_F5, {})},
        {Qt::Key_F5, Qt::ShiftModifier, Shortcut(Qt::Key_F5, Qt::ShiftModifier)},
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, Shortcut(Qt::Key_Tab, Qt::ShiftModifier | Qt::ControlModifier)},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier,
         Shortcut(Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier)},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(QStringLiteral("key 0x%1").arg(entry.key, 0, 16).toStdString());
        EXPECT_EQ(Shortcut::fromKeyPress(entry.key, entry.modifiers), entry.recorded);
    }
}

// Modifiers are listed as Ctrl, Alt, Shift, Super whatever bits are set, with Meta shown as Super
// and the keypad flag turned into a "Keypad" prefix on the key name.
TEST(Shortcut, DisplayTextAndKeycaps)
{
    const struct {
        Shortcut shortcut;
        const char16_t* text;
    } cases[] = {
        {Shortcut(Qt::Key_Space, Qt::AltModifier), u"Alt+Space"},
        {Shortcut(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier), u"Ctrl+Shift+F5"},
        {Shortcut(Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier),
         u"Ctrl+Alt+Shift+Super+K"},
        {Shortcut(Qt::Key_Return, Qt::MetaModifier), u"Super+Return"},
        {Shortcut(Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier), u"Alt+Keypad Plus"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.shortcut.displayText(), QString::fromUtf16(entry.text));
    }
    // keyText gives the lower-case identifier, while displaySymbols gives one entry for the
    // modifier and one for the key.
    EXPECT_EQ(Shortcut(Qt::Key_Space, Qt::AltModifier).keyText(), QStringLiteral("space"));
    EXPECT_EQ(Shortcut(Qt::Key_Space, Qt::AltModifier).displaySymbols().size(), 2);
    // A default Shortcut has no display text.
    EXPECT_TRUE(Shortcut().displayText().isEmpty());
}
