/*
 * Turns settings enum values into localized display titles and gives the idle time in seconds for
 * each ReturnToHome choice. Each title function passes an English key and a fixed context string
 * to localized(), with one context per enum. That way the same English word, such as "Off" for
 * TrackpadType and for HotCorner, can be translated differently. Every switch lists all declared
 * cases, so the trailing empty string or 0 is returned only for a raw value outside them.
 */
#include "app/SettingsEnums.h"

#include "app/Localized.h"

namespace ambrix {

QString title(BrowsingStyleType value)
{
    // The context keeps the key and its translation apart from identical English words used by the
    // other enums.
    constexpr const char* comment = "Browsing Style Type";
    switch (value) {
    case BrowsingStyleType::paged: return localized("Paged", comment);
    case BrowsingStyleType::scroll: return localized("Scroll", comment);
    }
    return {};
}

QString title(ShowOnType value)
{
    constexpr const char* comment = "ShowOn Type";
    switch (value) {
    case ShowOnType::primary: return localized("Main Screen", comment);
    case ShowOnType::active: return localized("Active Screen", comment);
    case ShowOnType::cursor: return localized("Cursor Screen", comment);
    case ShowOnType::dock: return localized("Dock Screen", comment);
    }
    return {};
}

QString title(ReturnToHome value)
{
    constexpr const char* comment = "Return To Home";
    switch (value) {
    case ReturnToHome::always: return localized("Always", comment);
    case ReturnToHome::never: return localized("Never", comment);
    case ReturnToHome::after5Sec: return localized("After 5 seconds", comment);
    case ReturnToHome::after15Sec: return localized("After 15 seconds", comment);
    case ReturnToHome::after30Sec: return localized("After 30 seconds", comment);
    case ReturnToHome::after1Min: return localized("After 1 minute", comment);
    case ReturnToHome::after5Min: return localized("After 5 minutes", comment);
    }
    return {};
}

QString title(TrackpadType value)
{
    constexpr const char* comment = "Trackpad Type";
    switch (value) {
    case TrackpadType::off: return localized("Off", comment);
    case TrackpadType::three: return localized("Pinch with 3 fingers", comment);
    // The case named four is labelled as pinching with 4 or 5 fingers, and five as 5 fingers
    // alone.
    case TrackpadType::four: return localized("Pinch with 4 or 5 fingers", comment);
    case TrackpadType::five: return localized("Pinch with 5 fingers", comment);
    }
    return {};
}

QString title(BackgroundType value)
{
    constexpr const char* comment = "Background Type";
    switch (value) {
    case BackgroundType::wallpaper: return localized("System Wallpaper", comment);
    case BackgroundType::glassEffect: return localized("Glass Effect", comment);
    }
    return {};
}

QString title(SortByType value)
{
    constexpr const char* comment = "Sort By Type";
    switch (value) {
    case SortByType::custom: return localized("Custom", comment);
    case SortByType::name: return localized("Name", comment);
    case SortByType::added: return localized("Date Added", comment);
    case SortByType::opened: return localized("Date Last Opened", comment);
    }
    return {};
}

QString title(HotCorner value)
{
    constexpr const char* comment = "HotCorner";
    switch (value) {
    case HotCorner::topLeft: return localized("Top Left", comment);
    case HotCorner::topRight: return localized("Top Right", comment);
    case HotCorner::bottomLeft: return localized("Bottom Left", comment);
    case HotCorner::bottomRight: return localized("Bottom Right", comment);
    case HotCorner::off: return localized("Off", comment);
    }
    return {};
}

QString title(SortOrderType value, SortByType sortBy)
{
    constexpr const char* comment = "Sort Order";
    // Any value other than ascending is read as descending.
    const bool ascending = value == SortOrderType::ascending;
    switch (sortBy) {
    // Custom order shares the alphabetical wording, so (ascending, custom) shows "A → Z", the same
    // as sorting by name; (descending, added) shows "Newest First".
    case SortByType::custom:
    case SortByType::name:
        return ascending ? localized("A \u2192 Z", comment) : localized("Z \u2192 A", comment);
    case SortByType::added:
        return ascending ? localized("Oldest First", comment) : localized("Newest First", comment);
    case SortByType::opened:
        return ascending ? localized("Least Recent", comment) : localized("Most Recent", comment);
    }
    return {};
}

// Converts each choice to seconds, for example after1Min gives 60 and after5Min gives 300. Because
// always and never both give 0, callers must tell them apart by the enum value and not by the
// number.
int seconds(ReturnToHome value)
{
    switch (value) {
    case ReturnToHome::always:
    case ReturnToHome::never: return 0;
    case ReturnToHome::after5Sec: return 5;
    case ReturnToHome::after15Sec: return 15;
    case ReturnToHome::after30Sec: return 30;
    case ReturnToHome::after1Min: return 60;
    case ReturnToHome::after5Min: return 300;
    }
    return 0;
}

} // namespace ambrix
