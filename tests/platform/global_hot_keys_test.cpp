#include "platform/input/FakeHotKeyBackend.h"
#include "platform/input/GlobalHotKeys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ambrix::platform;

namespace {

const KeyChord altSpace{Qt::Key_Space, Qt::AltModifier};
const KeyChord f4{Qt::Key_F4, {}};

} // namespace

TEST(GlobalHotKeys, WithoutAnXServerTheX11BackendReportsItselfUnavailable)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4711");
    std::unique_ptr<HotKeyBackend> backend = makeX11HotKeyBackend();
    if (display.isNull()) {
        qunsetenv("DISPLAY");
    } else {
        qputenv("DISPLAY", display);
    }
    EXPECT_FALSE(backend->isAvailable());
    EXPECT_FALSE(backend->unavailableReason().isEmpty());

    GlobalHotKeys hotKeys(std::move(backend));
    EXPECT_EQ(hotKeys.registerHotKey(altSpace), 0);
    // Offscreen, the session's own service is unavailable as well.
    EXPECT_FALSE(GlobalHotKeys::shared().isAvailable());
    EXPECT_EQ(GlobalHotKeys::shared().registerHotKey(altSpace), 0);
}

TEST(GlobalHotKeys, EachChordHasOneOwnerAndEventsAreReportedByIdUntilItIsUnregistered)
{
    auto owned = std::make_unique<FakeHotKeyBackend>();
    FakeHotKeyBackend* fake = owned.get();
    GlobalHotKeys hotKeys(std::move(owned));
    QSignalSpy released(&hotKeys, &GlobalHotKeys::released);

    const GlobalHotKeys::Id space = hotKeys.registerHotKey(altSpace);
    const GlobalHotKeys::Id function = hotKeys.registerHotKey(f4);
    ASSERT_NE(space, 0);
    ASSERT_NE(function, 0);
    EXPECT_NE(space, function);
    EXPECT_EQ(hotKeys.registerHotKey(altSpace), 0);
    EXPECT_EQ(hotKeys.registerHotKey(KeyChord(Qt::Key_unknown, Qt::AltModifier)), 0);
    EXPECT_EQ(hotKeys.chord(space), altSpace);

    // Interleaved keys keep their own state.
    fake->press(altSpace);
    fake->press(f4);
    fake->release(altSpace);
    fake->release(f4);
    ASSERT_EQ(released.count(), 2);
    EXPECT_EQ(released[0][0].toInt(), space);
    EXPECT_EQ(released[1][0].toInt(), function);

    // Unregistered while held: the release is not reported, and the chord is free again.
    fake->press(altSpace);
    hotKeys.unregisterHotKey(space);
    fake->release(altSpace);
    EXPECT_EQ(released.count(), 2);
    EXPECT_FALSE(fake->isGrabbed(altSpace));
    EXPECT_NE(hotKeys.registerHotKey(altSpace), 0);

    // A failed grab holds nothing.
    fake->setTakenByOtherProgram(KeyChord(Qt::Key_F5, {}), true);
    EXPECT_EQ(hotKeys.registerHotKey(KeyChord(Qt::Key_F5, {})), 0);
    EXPECT_FALSE(fake->isGrabbed(KeyChord(Qt::Key_F5, {})));
}

TEST(GlobalHotKeys, ARepeatPairIsFoldedOnlyWhenBothHalvesShareTheirKeyAndTime)
{
    auto owned = std::make_unique<FakeHotKeyBackend>();
    FakeHotKeyBackend* fake = owned.get();
    GlobalHotKeys hotKeys(std::move(owned));
    const GlobalHotKeys::Id space = hotKeys.registerHotKey(altSpace);
    hotKeys.registerHotKey(f4);
    QSignalSpy released(&hotKeys, &GlobalHotKeys::released);
    using Type = RawHotKeyEvent::Type;

    fake->press(altSpace);
    // A release of one key and a press of another at the same time: a real release.
    fake->send({{altSpace, Type::release, 5000}, {f4, Type::press, 5000}});
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released[0][0].toInt(), space);
    fake->release(f4);
    EXPECT_EQ(released.count(), 2);

    // A batch that ends with a release: the key is up.
    fake->press(altSpace);
    fake->send({{altSpace, Type::release, 6000}, {altSpace, Type::press, 6000}, {altSpace, Type::release, 6001}});
    EXPECT_EQ(released.count(), 3);
}
