// The launcher shortcut against a real X server (Xvfb), driven by xdotool.
#include "app/GlobalShortcuts.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/GlobalHotKeys.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ambrix;
using test::xdotool;
using platform::GlobalHotKeys;
using platform::KeyChord;

namespace {

class ShortcutX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(GlobalHotKeys::shared().isAvailable()) << GlobalHotKeys::shared().unavailableReason().toStdString();
        // The counter gives each test its own defaults domain (suffix 1, then 2, and so on), so a
        // shortcut recorded by one test, such as ctrl+shift+l, is never read back by the next.
        static int counter = 0;
        defaults = std::make_unique<platform::UserDefaults>(QStringLiteral("test.shortcuts.x11.%1").arg(++counter));
        shortcuts = std::make_unique<GlobalShortcuts>(*defaults, GlobalHotKeys::shared());
        // Only key-up is counted, which is why launches must stay 0 while the chord is held in the
        // tests below.
        shortcuts->onKeyUp(GlobalShortcuts::launchApp, [this] { ++launches; });
        // If launchApp were not registered, every later xdotool step would only time out, so the
        // fixture stops here instead.
        ASSERT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));
    }
    void TearDown() override
    {
        // The shortcuts go before the queue is drained, so whatever they leave queued on the main
        // queue is handled here rather than inside the next test.
        shortcuts.reset();
        test::drainMainQueue();
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    int launches = 0;
};

} // namespace

TEST_F(ShortcutX11Test, OptionSpaceTogglesOnceWhenReleased)
{
    // Each spy entry is the argument list of one emission, so count() is the number of presses or
    // releases the shared hotkey object reported.
    QSignalSpy pressed(&GlobalHotKeys::shared(), &GlobalHotKeys::pressed);
    QSignalSpy released(&GlobalHotKeys::shared(), &GlobalHotKeys::released);

    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("alt+space")}));
    ASSERT_TRUE(test::waitUntil([&] { return pressed.count() == 1; }));
    // Draining after the press has arrived gives any handler that reacts to the press a chance to
    // run before launches is checked.
    test::drainMainQueue();
    EXPECT_EQ(launches, 0) << "nothing happens while the keys are down";

    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("alt+space")}));
    // Waiting for at least one launch rather than exactly one lets the exact totals at the end
    // catch a duplicate.
    ASSERT_TRUE(test::waitUntil([&] { return launches >= 1; }));

    // A second full press: the X server delivers in order, so once it has arrived nothing else
    // from the first press can still be on its way.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}));
    ASSERT_TRUE(test::waitUntil([&] { return launches >= 2; }));
    // Draining before the exact checks lets a late duplicate launch show up as a count of 3.
    test::drainMainQueue();
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(released.count(), 2);
}

TEST_F(ShortcutX11Test, HoldingTheKeysThroughTheServersAutoRepeatStillTogglesOnce)
{
    QSignalSpy pressed(&GlobalHotKeys::shared(), &GlobalHotKeys::pressed);
    QSignalSpy released(&GlobalHotKeys::shared(), &GlobalHotKeys::released);
    // Counts the pressed emissions whose second argument is true; the test treats these as the
    // server's repeats of the held chord.
    const auto repeats = [&pressed] {
        int count = 0;
        for (const QList<QVariant>& signal : pressed) {
            count += signal[1].toBool() ? 1 : 0;
        }
        return count;
    };

    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("alt+space")}));
    // The X server repeats a held key (as presses alone, or as release and press pairs where it
    // offers no detectable auto-repeat); wait for a few repeats.
    const bool repeated = test::waitUntil([&] { return repeats() >= 3; });
    // The chord is released before the repeat check is asserted, so a failed wait cannot leave
    // alt+space held on the X server for the tests that follow.
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("alt+space")}));
    ASSERT_TRUE(repeated) << "the server did not repeat the held key";
    // At least three repeats came in between, yet the launch count must still reach only one per
    // full press.
    ASSERT_TRUE(test::waitUntil([&] { return launches >= 1; }));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}));
    ASSERT_TRUE(test::waitUntil([&] { return launches >= 2; }));
    test::drainMainQueue();
    EXPECT_EQ(launches, 2);
    // Two releases in total means any release and press pairs the server sent during the hold were
    // not reported as releases.
    EXPECT_EQ(released.count(), 2);
}

TEST_F(ShortcutX11Test, NumLockDoesNotStopTheShortcut)
{
    // Turning Num_Lock on adds a lock modifier to later key events, and the grab must still match
    // alt+space with it set.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}));
    // The result is kept rather than asserted, so Num_Lock is switched back off even if the wait
    // fails and does not leak into later tests.
    const bool fired = test::waitUntil([&] { return launches == 1; });
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    EXPECT_TRUE(fired);
}

TEST_F(ShortcutX11Test, ARecordedShortcutReplacesOptionSpaceOnTheServer)
{
    shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));

    // Option+Space is free again: another connection can take it.
    GlobalHotKeys other(platform::makeX11HotKeyBackend());
    // A second GlobalHotKeys with its own X11 backend plays another client; a nonzero id means it
    // grabbed alt+space, which is possible only after our grab was dropped.
    const GlobalHotKeys::Id otherAltSpace = other.registerHotKey(KeyChord(Qt::Key_Space, Qt::AltModifier));
    EXPECT_NE(otherAltSpace, 0);
    // …and ours is held: the other connection cannot take it.
    EXPECT_EQ(other.registerHotKey(KeyChord(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier)), 0);

    // Releases on the other connection prove that the server sent alt+space there.
    QSignalSpy otherReleased(&other, &GlobalHotKeys::released);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+space")}));
    ASSERT_TRUE(test::waitUntil([&] { return otherReleased.count() == 1; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+l")}));
    ASSERT_TRUE(test::waitUntil([&] { return launches == 1; }));
    // After draining, exactly one launch shows that ctrl+shift+l launched and alt+space added
    // nothing.
    test::drainMainQueue();
    EXPECT_EQ(launches, 1) << "Option+Space went to the other connection, not to the launcher";

    // The other client must give up alt+space first, or reset() could not grab the default chord
    // again and isActive would be false.
    other.unregisterHotKey(otherAltSpace);
    shortcuts->reset(GlobalShortcuts::launchApp);
    EXPECT_TRUE(shortcuts->isActive(GlobalShortcuts::launchApp));
}

TEST(GlobalHotKeysX11, AFunctionKeyWithoutModifiersIsGrabbedToo)
{
    GlobalHotKeys& hotKeys = GlobalHotKeys::shared();
    // An empty modifier set grabs the bare key; an id of 0 means the grab failed.
    const GlobalHotKeys::Id f4 = hotKeys.registerHotKey(KeyChord(Qt::Key_F4, {}));
    ASSERT_NE(f4, 0);
    QSignalSpy released(&hotKeys, &GlobalHotKeys::released);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F4")}));
    ASSERT_TRUE(test::waitUntil([&] { return released.count() == 1; }));
    // The first argument of the first release is the id of the hotkey that fired, which must be
    // the one just registered.
    EXPECT_EQ(released[0][0].toInt(), f4);
    // The hotkey object is shared across tests, so F4 is released again here.
    hotKeys.unregisterHotKey(f4);
}
