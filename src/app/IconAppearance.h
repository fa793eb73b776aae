#pragma once

#include "app/IconAppearanceRule.h"

#include <QString>

namespace ambrix {

// The global preference that names the system's icon theme.
inline const QString kIconAppearanceThemeKey = QStringLiteral("AppleIconAppearanceTheme");

// The light or dark form of the application's icon that matches the system now: the current
// appearance (platform::Appearance) and the global icon theme (a string; anything else reads as
// absent), decided by the light-or-dark rule. Main thread.
AppIconSuffix resolveIconSuffix();

} // namespace ambrix
