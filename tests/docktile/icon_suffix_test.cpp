// The light-or-dark rule that the plug-in compiles its own copy of: every theme in both modes.
#include "app/IconAppearanceRule.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ambrix;

namespace {

struct SuffixCase {
    std::optional<const char*> theme;
    AppIconSuffix inLightMode;
    AppIconSuffix inDarkMode;
};

TEST(IconSuffixRule, ThemeByAppearanceTruthTable)
{
    const auto light = AppIconSuffix::light;
    const auto dark = AppIconSuffix::dark;
    const SuffixCase cases[] = {
        // No theme chosen: light even in dark mode.
        {std::nullopt, light, light},
        {"ClearLight", light, light},
        {"TintedLight", light, light},
        {"RegularDark", dark, dark},
        {"ClearDark", dark, dark},
        {"TintedDark", dark, dark},
        // Automatic and unknown themes follow the mode.
        {"RegularAutomatic", light, dark},
        {"TintedAutomatic", light, dark},
        {"ClearAutomatic", light, dark},
        {"RegularLight", light, dark},
        {"", light, dark},
        {"cleardark", light, dark},
        // The text that stands for a missing value is treated like one.
        {"nil", light, light},
    };
    for (const SuffixCase& c : cases) {
        const std::optional<QString> theme =
            c.theme ? std::optional<QString>(QString::fromUtf8(*c.theme)) : std::nullopt;
        SCOPED_TRACE(c.theme.value_or("(absent)"));
        EXPECT_EQ(resolveIconSuffix(true, theme), c.inLightMode);
        EXPECT_EQ(resolveIconSuffix(false, theme), c.inDarkMode);
    }
}

TEST(IconSuffixRule, RawValuesAndIconTypes)
{
    EXPECT_EQ(rawValue(AppIconSuffix::light), QStringLiteral("Light"));
    EXPECT_EQ(rawValue(AppIconSuffix::dark), QStringLiteral("Dark"));
    EXPECT_EQ(appIconSuffixFromRaw(QStringLiteral("light")), std::nullopt);
    for (long long raw = 0; raw < 5; ++raw) {
        ASSERT_TRUE(appIconTypeFromRaw(raw).has_value());
        EXPECT_EQ(static_cast<long long>(*appIconTypeFromRaw(raw)), raw);
    }
    EXPECT_EQ(appIconTypeFromRaw(5), std::nullopt);
    EXPECT_EQ(appIconTypeFromRaw(-1), std::nullopt);
}

} // namespace
