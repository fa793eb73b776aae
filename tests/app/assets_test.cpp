/*
 * Checks the asset catalog, the system symbols and the application icon by rendering them. Named
 * colours must resolve, and an unknown name gives none while colorNamed falls back to black.
 * Lookups try catalog images before symbols and yield null for unknown or empty names. Every image
 * and symbol must cover a moderate share of a 64×64 render, templates must take the tint, and the
 * icon must carry five drawn sizes. One test paints every variant onto a sheet, saves it for
 * inspection, and measures each cell against the backdrop.
 */
#include "app/ApplicationIcon.h"
#include "app/AssetCatalog.h"
#include "app/SystemSymbols.h"
#include "support/ViewGrab.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// The share of pixels that are not fully transparent.
double coverage(const QImage& image)
{
    // Any pixel with alpha above zero counts, so faint antialiased edges weigh as much as solid
    // ones.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return double(painted) / double(image.width() * image.height());
}

} // namespace

TEST(AssetCatalogTest, KnowsEveryNamedColour)
{
    for (const char* name : {"FolderHighlight", "Highlight", "NewBadge", "Pro", "SearchGlassTint", "Window"}) {
        const std::optional<QColor> color = AssetCatalog::color(QString::fromLatin1(name));
        ASSERT_TRUE(color) << name;
        EXPECT_TRUE(color->isValid()) << name;
    }
    // An unknown name gives an empty optional, while colorNamed on the next line gives opaque
    // black instead of failing.
    EXPECT_FALSE(AssetCatalog::color(QStringLiteral("Nope")));
    EXPECT_EQ(AssetCatalog::colorNamed(QStringLiteral("Nope")), QColor(Qt::black));
    EXPECT_LT(AssetCatalog::colorNamed(QStringLiteral("SearchGlassTint")).alphaF(), 1.0) << "glass tint is translucent";
}

TEST(AssetCatalogTest, LooksUpAssetsBeforeSymbolsAndGivesNullForUnknownNames)
{
    EXPECT_FALSE(AssetCatalog::imageOrSymbol(QStringLiteral("Loading")).isTemplate());
    EXPECT_TRUE(AssetCatalog::hasImage(QStringLiteral("SearchEmpty")));
    // lock has no catalog image, so it comes from the symbols as a template, while Loading above
    // is a catalog image and is not a template; this shows the lookup order.
    const NamedImage lock = AssetCatalog::imageOrSymbol(QStringLiteral("lock"));
    ASSERT_FALSE(lock.isNull());
    EXPECT_TRUE(lock.isTemplate());
    EXPECT_FALSE(AssetCatalog::hasImage(QStringLiteral("lock")));
    EXPECT_TRUE(AssetCatalog::imageOrSymbol(QStringLiteral("no.such.thing")).isNull());
    EXPECT_TRUE(AssetCatalog::imageOrSymbol(QString()).isNull());
    EXPECT_TRUE(NamedImage().render(QSize(10, 10)).isNull());
}

TEST(AssetCatalogTest, NamesTheIconVariantsAndTheirPreviews)
{
    EXPECT_EQ(AssetCatalog::appIconImageName(AppIconType::classicDark, AppIconSuffix::dark), QStringLiteral("ClassicDarkDark"));
    EXPECT_EQ(AssetCatalog::appIconImageName(AppIconType::rocket, AppIconSuffix::light), QStringLiteral("RocketLight"));
    // For previews, classicDark drops to the Classic base and takes the suffix, giving
    // ClassicLightPreview, while its image name keeps both parts, as in ClassicDarkDark.
    EXPECT_EQ(AssetCatalog::appIconPreviewName(AppIconType::classicDark, AppIconSuffix::light), QStringLiteral("ClassicLightPreview"));
    EXPECT_EQ(AssetCatalog::appIconPreviewName(AppIconType::ambrix, AppIconSuffix::dark), QStringLiteral("AmbrixDarkPreview"));
    for (AppIconType type : {AppIconType::ambrix, AppIconType::brand, AppIconType::classic, AppIconType::classicDark, AppIconType::rocket}) {
        for (AppIconSuffix suffix : {AppIconSuffix::light, AppIconSuffix::dark}) {
            EXPECT_TRUE(AssetCatalog::hasImage(AssetCatalog::appIconImageName(type, suffix)));
            EXPECT_TRUE(AssetCatalog::hasImage(AssetCatalog::appIconPreviewName(type, suffix)));
        }
    }
    EXPECT_TRUE(AssetCatalog::hasImage(QStringLiteral("MenuBarIcon")));
}

TEST(AssetCatalogTest, EveryImageAndSymbolDrawsSomething)
{
    QStringList names = AssetCatalog::imageNames();
    names += SystemSymbols::names();
    for (const QString& name : names) {
        const QImage image = AssetCatalog::imageOrSymbol(name).render(QSize(64, 64));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        const double share = coverage(image);
        // The bounds are 4% and 95% of 4096 pixels, about 164 and 3891, and they catch a render
        // that is blank or one that floods its square.
        EXPECT_GT(share, 0.04) << name.toStdString();
        EXPECT_LT(share, 0.95) << name.toStdString();
    }
}

TEST(AssetCatalogTest, TintsTemplatesAndCutsHolesInFilledSymbols)
{
    const QImage info = SystemSymbols::image(QStringLiteral("info.circle.fill")).render(QSize(100, 100), QColor(255, 0, 0));
    // Both samples sit on the centre column of the 100×100 render: y 80 lies on the tinted disc
    // and y 60 on the stem, which must be cut to full transparency.
    EXPECT_EQ(qRed(info.pixel(50, 80)), 255) << "the disc takes the tint";
    EXPECT_EQ(qAlpha(info.pixel(50, 60)), 0) << "the stem of the i is a hole";
    const QImage tinted = AssetCatalog::image(QStringLiteral("Loading")).render(QSize(60, 60), QColor(0, 0, 255));
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QColor pixel = QColor::fromRgba(tinted.pixel(x, y));
            // Only pixels with some alpha are checked; under a pure blue tint each must have zero
            // red and green, so any colour of the artwork's own fails.
            if (pixel.alpha() > 0) {
                ASSERT_EQ(pixel.red(), 0);
                ASSERT_EQ(pixel.green(), 0);
            }
        }
    }
}

TEST(AssetCatalogTest, GrabsTheArtwork)
{
    // A sheet of every icon variant in both forms, and the placard images on the launcher's dark
    // backdrop, written out for a look by eye.
    const int cell = 160;
    // Five 160-pixel columns, one for each icon type, and three rows: light forms, dark forms,
    // then placards and symbols, 800×480 in all.
    QImage sheet(cell * 5, cell * 3, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x2A, 0x2D, 0x36));
    QPainter painter(&sheet);
    const AppIconType types[] = {AppIconType::ambrix, AppIconType::brand, AppIconType::classic, AppIconType::classicDark,
                                 AppIconType::rocket};
    for (int i = 0; i < 5; ++i) {
        AssetCatalog::image(AssetCatalog::appIconImageName(types[i], AppIconSuffix::light)).draw(painter, QRectF(i * cell, 0, cell, cell));
        AssetCatalog::image(AssetCatalog::appIconImageName(types[i], AppIconSuffix::dark)).draw(painter, QRectF(i * cell, cell, cell, cell));
    }
    AssetCatalog::image(QStringLiteral("Loading")).draw(painter, QRectF(20, 2 * cell + 20, 120, 120));
    AssetCatalog::image(QStringLiteral("SearchEmpty")).draw(painter, QRectF(cell + 20, 2 * cell + 20, 120, 120));
    AssetCatalog::image(QStringLiteral("MenuBarIcon")).draw(painter, QRectF(2 * cell + 60, 2 * cell + 60, 36, 36), Qt::white);
    int x = 3 * cell;
    for (const QString& name : SystemSymbols::names()) {
        // The index places each symbol four to a row in 80-pixel cells from x 480; index 5 lands
        // at column 1, row 1, drawn at (574, 414).
        const int index = int(SystemSymbols::names().indexOf(name));
        SystemSymbols::image(name, SymbolWeight::semibold)
            .draw(painter, QRectF(x + (index % 4) * 80 + 14, 2 * cell + (index / 4) * 80 + 14, 52, 52), QColor(255, 255, 255, 220));
    }
    // Painting ends here, before the sheet is saved and measured.
    painter.end();
    test::saveGrab(sheet, QStringLiteral("assets"));
    // Every icon variant in both forms, and both placard images, fill a good part of their cell.
    for (int i = 0; i < 5; ++i) {
        for (int form = 0; form < 2; ++form) {
            // Each 160×160 cell must differ from the backdrop in over 40% of its area, about 10240
            // pixels.
            EXPECT_GT(test::shareUnlikeBackground(sheet, QRect(i * cell, form * cell, cell, cell)), 0.4) << i << " " << form;
        }
    }
    EXPECT_GT(test::shareUnlikeBackground(sheet, QRect(0, 2 * cell, cell, cell)), 0.05) << "Loading";
    EXPECT_GT(test::shareUnlikeBackground(sheet, QRect(cell, 2 * cell, cell, cell)), 0.05) << "SearchEmpty";
}

TEST(ApplicationIconTest, CarriesEverySizeItShipsDrawn)
{
    const QIcon icon = applicationIcon();
    // The exact list, in this order, so a missing, extra or reordered size fails.
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}));
    for (const QSize& size : icon.availableSizes()) {
        const QImage picture = icon.pixmap(size).toImage();
        ASSERT_EQ(picture.size(), size);
        // The middle of the artwork is opaque.
        EXPECT_EQ(qAlpha(picture.pixel(size.width() / 2, size.height() / 2)), 255) << size.width();
    }
}
