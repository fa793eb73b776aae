/*
 * Reads the current light or dark appearance and the global icon-theme preference, then passes
 * both to the pure rule in IconAppearanceRule.h.
 */
#include "app/IconAppearance.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/system/Appearance.h"

namespace ambrix {

AppIconSuffix resolveIconSuffix()
{
    const bool light = platform::Appearance::current().isLight();
    const auto theme = platform::UserDefaults::domain(platform::UserDefaults::globalDomain())
                           .optionalString(kIconAppearanceThemeKey);
    return resolveIconSuffix(light, theme);
}

} // namespace ambrix
