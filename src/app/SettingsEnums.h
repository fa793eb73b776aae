#pragma once

#include <QString>

#include <array>
#include <optional>

namespace ambrix {

// Stored settings keep these raw values: they are a file format and never change.

enum class BrowsingStyleType { paged = 0, scroll = 1 };
enum class ShowOnType { primary = 0, active = 1, cursor = 2, dock = 3 };
enum class ReturnToHome { always = 0, never = 1, after5Sec = 2, after15Sec = 3, after30Sec = 4, after1Min = 5, after5Min = 6 };
enum class TrackpadType { off = 0, three = 1, four = 2, five = 3 };
enum class BackgroundType { wallpaper = 0, glassEffect = 1 };
enum class GlassMaterial { ultraThin = 0, thin = 1, regular = 2, thick = 3, ultraThick = 4 };
enum class SortByType { custom = 0, name = 1, added = 2, opened = 3 };
enum class SortOrderType { ascending = 0, descending = 1 };
enum class HotCorner { topLeft = 0, topRight = 1, bottomLeft = 2, bottomRight = 3, off = 4 };
enum class IconGridLayout { grid7x5 = 0, grid8x5 = 1, grid9x5 = 2, grid10x5 = 3, grid7x6 = 4, grid8x6 = 5, grid9x6 = 6, grid10x6 = 7 };

// Never stored: whether a tile's primary action came from the mouse or the keyboard.
enum class IconPrimaryActionSource { pointer, keyboard };

template <typename E> struct EnumCaseCount;
template <> struct EnumCaseCount<BrowsingStyleType> { static constexpr int value = 2; };
template <> struct EnumCaseCount<ShowOnType> { static constexpr int value = 4; };
template <> struct EnumCaseCount<ReturnToHome> { static constexpr int value = 7; };
template <> struct EnumCaseCount<TrackpadType> { static constexpr int value = 4; };
template <> struct EnumCaseCount<BackgroundType> { static constexpr int value = 2; };
template <> struct EnumCaseCount<GlassMaterial> { static constexpr int value = 5; };
template <> struct EnumCaseCount<SortByType> { static constexpr int value = 4; };
template <> struct EnumCaseCount<SortOrderType> { static constexpr int value = 2; };
template <> struct EnumCaseCount<HotCorner> { static constexpr int value = 5; };
template <> struct EnumCaseCount<IconGridLayout> { static constexpr int value = 8; };

// The case with this raw value, or none when the value names no case.
template <typename E> constexpr std::optional<E> enumFromRaw(long long raw)
{
    if (raw < 0 || raw >= EnumCaseCount<E>::value) {
        return std::nullopt;
    }
    return static_cast<E>(raw);
}

template <typename E> constexpr int rawValue(E value)
{
    return static_cast<int>(value);
}

// Every case in declaration order.
template <typename E> constexpr std::array<E, EnumCaseCount<E>::value> allCases()
{
    std::array<E, EnumCaseCount<E>::value> cases{};
    for (int i = 0; i < EnumCaseCount<E>::value; ++i) {
        cases[static_cast<std::size_t>(i)] = static_cast<E>(i);
    }
    return cases;
}

// Display titles, localized; a missing translation shows the English key.
QString title(BrowsingStyleType value);
QString title(ShowOnType value);
QString title(ReturnToHome value);
QString title(TrackpadType value);
QString title(BackgroundType value);
QString title(SortByType value);
QString title(HotCorner value);
// The same direction reads differently for each sort key.
QString title(SortOrderType value, SortByType sortBy);

// How long the launcher must have been hidden before it reopens on its first page.
// `always` and `never` give 0: for them the time is not consulted.
int seconds(ReturnToHome value);

} // namespace ambrix
