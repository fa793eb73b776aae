/*
 * Builds the lookup tables behind AssetCatalog: a name-to-colour table and a name-to-image table
 * whose NamedImage entries carry a drawing callback into AssetArtwork, each built once on first
 * access through a function-local static. The public lookups read those tables, and imageOrSymbol
 * falls back to SystemSymbols when the asset table has no entry. App-icon entries come from
 * crossing every listed AppIconType with both AppIconSuffix values, using the same naming
 * functions that callers use for lookups, so the names stored and the names queried agree.
 */
#include "app/AssetCatalog.h"

#include "app/AssetArtwork.h"
#include "app/SystemSymbols.h"

#include <QHash>
#include <QPainter>

namespace ambrix {

namespace {

// Built on the first call; every later call returns the same table.
const QHash<QString, QColor>& colorTable()
{
    // Values chosen for a dark, translucent launcher over a blurred wallpaper.
    static const QHash<QString, QColor> table = {
        {QStringLiteral("FolderHighlight"), QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.30f)},
        {QStringLiteral("Highlight"), QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.20f)},
        {QStringLiteral("NewBadge"), QColor::fromRgb(0xFF, 0x4F, 0x45)},
        {QStringLiteral("Pro"), QColor::fromRgb(0x5E, 0xA8, 0xFF)},
        {QStringLiteral("SearchGlassTint"), QColor::fromRgbF(0.13f, 0.14f, 0.17f, 0.46f)},
        {QStringLiteral("Window"), QColor::fromRgb(0x1F, 0x20, 0x26)},
    };
    return table;
}

// The variants walked when the image table is built; a variant left out of this list gets neither
// an icon image nor a preview entry.
constexpr AppIconType kAllIconTypes[] = {AppIconType::ambrix, AppIconType::brand, AppIconType::classic,
                                         AppIconType::classicDark, AppIconType::rocket};
constexpr AppIconSuffix kAllSuffixes[] = {AppIconSuffix::light, AppIconSuffix::dark};

// The drawer ignores the colour argument, so an app icon looks the same whatever tint a caller
// passes; every icon and preview entry is 128 by 128.
NamedImage appIconImage(const QString& name, AppIconType type, AppIconSuffix suffix)
{
    return NamedImage(name, QSizeF(128, 128), false, [type, suffix](QPainter& painter, const QRectF& rect, const QColor&) {
        AssetArtwork::drawAppIcon(painter, rect, type, suffix);
    });
}

const QHash<QString, NamedImage>& imageTable()
{
    static const QHash<QString, NamedImage> table = [] {
        QHash<QString, NamedImage> images;
        // Entries are keyed by the image's own name, so a later entry with an existing name
        // replaces the earlier one.
        const auto add = [&images](NamedImage image) { images.insert(image.name(), std::move(image)); };
        add(NamedImage(QStringLiteral("Loading"), QSizeF(120, 120), false,
                       [](QPainter& painter, const QRectF& rect, const QColor&) { AssetArtwork::drawLoading(painter, rect); }));
        add(NamedImage(QStringLiteral("SearchEmpty"), QSizeF(120, 120), false,
                       [](QPainter& painter, const QRectF& rect, const QColor&) { AssetArtwork::drawSearchEmpty(painter, rect); }));
        // The only entry here whose drawer forwards the colour argument to the artwork.
        add(NamedImage(QStringLiteral("MenuBarIcon"), QSizeF(18, 18), true,
                       [](QPainter& painter, const QRectF& rect, const QColor& color) {
                           AssetArtwork::drawMenuBarIcon(painter, rect, color);
                       }));
        for (AppIconType type : kAllIconTypes) {
            for (AppIconSuffix suffix : kAllSuffixes) {
                add(appIconImage(AssetCatalog::appIconImageName(type, suffix), type, suffix));
                // classicDark gets no preview of its own because appIconPreviewName maps it to
                // classic's name, so adding one would replace classic's preview with a classicDark
                // drawing; the loop yields 5 × 2 = 10 icon images and 8 previews.
                if (type != AppIconType::classicDark) {
                    add(appIconImage(AssetCatalog::appIconPreviewName(type, suffix), type, suffix));
                }
            }
        }
        return images;
    }();
    return table;
}

} // namespace

std::optional<QColor> AssetCatalog::color(const QString& name)
{
    const auto& table = colorTable();
    const auto it = table.constFind(name);
    if (it == table.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QColor AssetCatalog::colorNamed(const QString& name)
{
    // An unknown name falls back to opaque black, so callers can paint with the result without
    // checking.
    return color(name).value_or(QColor(Qt::black));
}

NamedImage AssetCatalog::image(const QString& name)
{
    // QHash::value returns a default-constructed NamedImage for a missing name; that is the null
    // image imageOrSymbol tests with isNull.
    return imageTable().value(name);
}

bool AssetCatalog::hasImage(const QString& name)
{
    return imageTable().contains(name);
}

QStringList AssetCatalog::imageNames()
{
    // keys() comes in hash order, which has no fixed sequence, so the list is sorted to give
    // callers a stable order.
    QStringList names = imageTable().keys();
    names.sort();
    return names;
}

NamedImage AssetCatalog::imageOrSymbol(const QString& name)
{
    NamedImage asset = image(name);
    if (!asset.isNull()) {
        return asset;
    }
    return SystemSymbols::image(name);
}

QString AssetCatalog::appIconBaseName(AppIconType type)
{
    switch (type) {
    case AppIconType::ambrix: return QStringLiteral("Ambrix");
    case AppIconType::brand: return QStringLiteral("Brand");
    case AppIconType::classic: return QStringLiteral("Classic");
    case AppIconType::classicDark: return QStringLiteral("ClassicDark");
    case AppIconType::rocket: return QStringLiteral("Rocket");
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer; it
    // gets the first variant's name.
    return QStringLiteral("Ambrix");
}

QString AssetCatalog::appIconImageName(AppIconType type, AppIconSuffix suffix)
{
    // The suffix's raw value is appended with no separator.
    return appIconBaseName(type) + rawValue(suffix);
}

QString AssetCatalog::appIconPreviewName(AppIconType type, AppIconSuffix suffix)
{
    // e.g. classicDark with either suffix yields the same preview name as classic with that
    // suffix, which is the entry drawn for classic.
    const AppIconType shown = type == AppIconType::classicDark ? AppIconType::classic : type;
    return appIconBaseName(shown) + rawValue(suffix) + QStringLiteral("Preview");
}

} // namespace ambrix
