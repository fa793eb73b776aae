/*
 * Tests resolveIconSuffix, which chooses the light or dark app icon from the theme string in the
 * global defaults domain and the current system mode. The fixture installs a FakeAppearance whose
 * dark flag each test sets. Afterwards it removes the theme key and uninstalls the fake, so later
 * tests see neither.
 */
#include "app/IconAppearance.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Appearance.h"

#include <gtest/gtest.h>

using namespace ambrix;
using platform::UserDefaults;

namespace {

class IconAppearanceTest : public ::testing::Test {
protected:
    // Installed before each test, so resolveIconSuffix reads the mode from this fake instance.
    void SetUp() override { platform::Appearance::install(&appearance); }
    void TearDown() override
    {
        global().remove(kIconAppearanceThemeKey);
        platform::Appearance::install(nullptr);
    }
    // The global domain outlives each test, which is why TearDown removes the key from it.
    static UserDefaults& global() { return UserDefaults::domain(UserDefaults::globalDomain()); }

    platform::FakeAppearance appearance;
};

} // namespace

TEST_F(IconAppearanceTest, ReadsTheGlobalThemeAsAStringOnly)
{
    struct Case {
        const char* what;
        QVariant stored; // invalid: absent
        bool dark;
        AppIconSuffix expected;
    };
    // Only a string counts as a choice. Anything else, and the text "nil", read as never chosen,
    // and that gives the light icon even in dark mode. In these cases a name ending in Dark or
    // Light fixes the icon, while one ending in Automatic follows the mode.
    const Case cases[] = {
        {"never chosen, dark mode", QVariant(), true, AppIconSuffix::light},
        {"a number reads as absent", QVariant(qint64(2)), true, AppIconSuffix::light},
        {"a Boolean reads as absent", QVariant(true), true, AppIconSuffix::light},
        {"dark theme in light mode", QStringLiteral("TintedDark"), false, AppIconSuffix::dark},
        {"light theme in dark mode", QStringLiteral("ClearLight"), true, AppIconSuffix::light},
        {"automatic follows dark mode", QStringLiteral("ClearAutomatic"), true, AppIconSuffix::dark},
        {"automatic follows light mode", QStringLiteral("ClearAutomatic"), false, AppIconSuffix::light},
        {"the text \"nil\" counts as never chosen", QStringLiteral("nil"), true, AppIconSuffix::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An invalid QVariant stands for an absent key, so the key is removed instead of being
        // written.
        if (c.stored.isValid()) {
            global().setObject(kIconAppearanceThemeKey, c.stored);
        } else {
            global().remove(kIconAppearanceThemeKey);
        }
        appearance.setDark(c.dark);
        EXPECT_EQ(resolveIconSuffix(), c.expected);
    }
}

TEST_F(IconAppearanceTest, FollowsAChangeOfModeAtTheNextCall)
{
    global().setString(kIconAppearanceThemeKey, QStringLiteral("RegularAutomatic"));
    appearance.setDark(false);
    EXPECT_EQ(resolveIconSuffix(), AppIconSuffix::light);
    // Nothing is cached: each call reads the current mode again.
    appearance.setDark(true);
    EXPECT_EQ(resolveIconSuffix(), AppIconSuffix::dark);
    // The app's own domain holds no say over the global preference.
    UserDefaults::standard().setString(kIconAppearanceThemeKey, QStringLiteral("ClearLight"));
    // The same key in the app's standard domain is ignored, so the global Automatic choice still
    // yields dark.
    EXPECT_EQ(resolveIconSuffix(), AppIconSuffix::dark);
    UserDefaults::standard().remove(kIconAppearanceThemeKey);
}
