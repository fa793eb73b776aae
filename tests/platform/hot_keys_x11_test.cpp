// Global hot keys against a real X server (Xvfb), driven by xdotool.
#include "platform/input/HotKeyBackend.h"
#include "support/TestSupport.h"


#include <gtest/gtest.h>

using namespace ambrix;
using test::xdotool;
using platform::RawHotKeyEvent;

// A held chord repeats as presses alone: a release that the reads might split from its repeat
// press can then never look like the key going up.
TEST(HotKeyBackendX11Test, AHeldChordRepeatsWithoutReleases)
{
    const auto backend = platform::makeX11HotKeyBackend();
    ASSERT_TRUE(backend->isAvailable()) << backend->unavailableReason().toStdString();
    std::vector<RawHotKeyEvent> events;
    backend->setSink([&](const std::vector<RawHotKeyEvent>& batch) { events.insert(events.end(), batch.begin(), batch.end()); });
    ASSERT_TRUE(backend->grab(7, platform::KeyChord(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier)));

    const auto count = [&events](RawHotKeyEvent::Type type) {
        return std::count_if(events.begin(), events.end(), [type](const RawHotKeyEvent& e) { return e.type == type; });
    };
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+k")}));
    const bool repeated = test::waitUntil([&] { return count(RawHotKeyEvent::Type::press) >= 4; });
    const auto releasesWhileHeld = count(RawHotKeyEvent::Type::release);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+k")}));
    ASSERT_TRUE(repeated) << "the server did not repeat the held key";
    EXPECT_EQ(releasesWhileHeld, 0);

    ASSERT_TRUE(test::waitUntil([&] { return count(RawHotKeyEvent::Type::release) >= 1; }));
    EXPECT_EQ(events.back().type, RawHotKeyEvent::Type::release);
    EXPECT_EQ(events.back().grabId, 7);
    backend->ungrab(7);
}
