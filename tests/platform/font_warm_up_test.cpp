#include "platform/ui/FontWarmUp.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace ambrix::platform {
namespace {

TEST(FontWarmUp, FillsTheSharedFontListAndIsAlwaysWaitedFor)
{
    {
        // Gone at once, while its thread may still be reading: the destructor waits for it
        // (an unjoined thread would end the process here).
        const FontWarmUp abandoned;
    }
    FontWarmUp warmUp;
    warmUp.wait();
    warmUp.wait();
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

} // namespace
} // namespace ambrix::platform
