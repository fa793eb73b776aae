#pragma once

// Header-only on purpose: the application and the Dock tile plug-in each compile their own copy,
// so the two deliverables agree on the stored "AppIcon" value and on the light-or-dark outcome
// without sharing any code at run time.

#include <QString>

#include <optional>

namespace ambrix {

// The variant of the application's own icon; the raw value is what "AppIcon" stores.
enum class AppIconType { ambrix = 0, brand = 1, classic = 2, classicDark = 3, rocket = 4 };
inline constexpr int kAppIconTypeCount = 5;

inline std::optional<AppIconType> appIconTypeFromRaw(long long raw)
{
    if (raw < 0 || raw >= kAppIconTypeCount) {
        return std::nullopt;
    }
    return static_cast<AppIconType>(raw);
}

// The light or dark form of a variant.
enum class AppIconSuffix { light, dark };

inline QString rawValue(AppIconSuffix suffix)
{
    return suffix == AppIconSuffix::light ? QStringLiteral("Light") : QStringLiteral("Dark");
}

inline std::optional<AppIconSuffix> appIconSuffixFromRaw(const QString& raw)
{
    if (raw == QLatin1String("Light")) {
        return AppIconSuffix::light;
    }
    if (raw == QLatin1String("Dark")) {
        return AppIconSuffix::dark;
    }
    return std::nullopt;
}

// The light-or-dark rule. `appearanceIsLight` is the current light/dark mode; `iconTheme` is the
// global "AppleIconAppearanceTheme" preference when it is a string. A user who never chose an
// icon theme gets the light form even in dark mode; only an automatic (or unknown) theme follows
// the mode.
inline AppIconSuffix resolveIconSuffix(bool appearanceIsLight, const std::optional<QString>& iconTheme)
{
    const QString theme = iconTheme.value_or(QStringLiteral("nil"));
    if (theme == QLatin1String("nil") || theme == QLatin1String("ClearLight") || theme == QLatin1String("TintedLight")) {
        return AppIconSuffix::light;
    }
    if (theme == QLatin1String("RegularDark") || theme == QLatin1String("ClearDark") || theme == QLatin1String("TintedDark")) {
        return AppIconSuffix::dark;
    }
    return appearanceIsLight ? AppIconSuffix::light : AppIconSuffix::dark;
}

} // namespace ambrix
