// The plug-in as the Dock uses it: loaded by path through the host, drawing a tile from the stored
// choice, the icon theme and the system version, with images looked up in its bundle.
#include "DockTileBundle.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <optional>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// One row of the table: appIcon is written as the stored choice and theme as the global icon theme
// (nullopt removes either), systemVersion goes to serve, and extraImages are written beside the
// six plain images; expected is the name shownImage must return.
struct ImageCase {
    const char* what;
    std::optional<QVariant> appIcon;
    std::optional<QVariant> theme;
    int systemVersion;
    QStringList extraImages; // beside the six plain ones
    QString expected;        // empty: the application's own icon
};

// Builds a string-typed value, so the theme reads as text; the one row that needs a non-string
// theme builds its QVariant directly.
QVariant S(const char* text)
{
    return QVariant(QString::fromUtf8(text));
}

// As the rows show, a choice of 0, a value outside 1 to 4, or a number held as text leaves the own
// icon; 4.0 counts as 4; 3 draws the Classic images; and a -27 image is used only from version 27
// on, and only for the chosen variant.
TEST_F(DockTileTest, ImageTable)
{
    // shownImage returns an empty name when the tile has no content, which is the application's
    // own icon.
    const QString own;
    const ImageCase cases[] = {
        {"AppIcon absent", std::nullopt, S("ClearLight"), 26, {}, own},
        {"ambrix", QVariant(0), S("ClearLight"), 26, {}, own},
        {"out of range", QVariant(7), S("ClearDark"), 26, {}, own},
        {"negative", QVariant(-1), S("ClearDark"), 26, {}, own},
        {"not a number", QVariant(QStringLiteral("2")), S("ClearDark"), 26, {}, own},
        {"brand light", QVariant(1), S("ClearLight"), 26, {}, QStringLiteral("BrandLight")},
        {"brand dark", QVariant(1), S("TintedDark"), 26, {}, QStringLiteral("BrandDark")},
        {"classic light", QVariant(2), S("TintedLight"), 26, {}, QStringLiteral("ClassicLight")},
        {"classic dark", QVariant(2), S("RegularDark"), 26, {}, QStringLiteral("ClassicDark")},
        {"classicDark uses the Classic images", QVariant(3), S("ClearLight"), 26, {}, QStringLiteral("ClassicLight")},
        {"classicDark in dark", QVariant(3), S("ClearDark"), 26, {}, QStringLiteral("ClassicDark")},
        {"rocket light", QVariant(4), S("ClearLight"), 26, {}, QStringLiteral("RocketLight")},
        {"rocket dark", QVariant(4), S("ClearDark"), 26, {}, QStringLiteral("RocketDark")},
        {"whole real", QVariant(4.0), S("ClearDark"), 26, {}, QStringLiteral("RocketDark")},
        {"no theme: light", QVariant(1), std::nullopt, 26, {}, QStringLiteral("BrandLight")},
        {"theme not a string: light", QVariant(1), QVariant(qint64(5)), 26, {}, QStringLiteral("BrandLight")},
        {"-27 form at 27", QVariant(4), S("ClearDark"), 27, {QStringLiteral("RocketDark-27")},
         QStringLiteral("RocketDark-27")},
        {"-27 form after 27", QVariant(2), S("ClearLight"), 28, {QStringLiteral("ClassicLight-27")},
         QStringLiteral("ClassicLight-27")},
        {"-27 form below 27", QVariant(4), S("ClearDark"), 26, {QStringLiteral("RocketDark-27")},
         QStringLiteral("RocketDark")},
        {"no -27 form at 27", QVariant(2), S("ClearDark"), 27, {}, QStringLiteral("ClassicDark")},
        {"other variant's -27 form", QVariant(1), S("ClearDark"), 27, {QStringLiteral("RocketDark-27")},
         QStringLiteral("BrandDark")},
    };
    // Every row clears the folder and writes the six images again, so a -27 image written for one
    // row is gone by the next.
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        bundle().clearImages();
        bundle().putImages(sixImages());
        bundle().putImages(c.extraImages);
        DockTileBundle::setAppIcon(c.appIcon);
        DockTileBundle::setIconTheme(c.theme);

        // stop at the end of the row ends this tile, so each row is served on a fresh one.
        auto tile = bundle().host().serve(QSize(64, 64), c.systemVersion);
        // allNames lists the -27 names too, so a -27 image is told apart from its plain form
        // rather than read as "?".
        EXPECT_EQ(DockTileBundle::shownImage(*tile, allNames()), c.expected);
        // Once directly and once for the appearance's current value.
        EXPECT_EQ(tile->displayCount(), 2);
        bundle().host().stop();
    }
}

TEST_F(DockTileTest, AThemeWithANulCharacterReadsAsNoTheme)
{
    // A hand-edited global settings file whose theme holds binary bytes used to stop the Dock
    // inside the plist library; the tile now takes it as no theme, light.
    bundle().putImages(sixImages());
    DockTileBundle::setAppIcon(QVariant(1));
    // The global domain's file is overwritten by hand, because setObject would not store a string
    // holding a NUL byte in this form.
    const QString file = platform::UserDefaults::domain(platform::UserDefaults::globalDomain()).filePath();
    constexpr char text[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>AppleIconAppearanceTheme</key><string>Clear\0Dark</string></dict></plist>\n";
    // sizeof text - 1 keeps the NUL inside the string and drops only the terminating one; building
    // from the bare pointer would stop at "Clear".
    ASSERT_TRUE(writeFile(file, QByteArray(text, sizeof text - 1)));

    auto tile = bundle().host().serve();
    EXPECT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("BrandLight"));
    bundle().host().stop();
    // Removing the file keeps the binary theme from being read by later tests.
    QFile::remove(file);
}

TEST_F(DockTileTest, MissingImagesLeaveTheTileAsItWas)
{
    bundle().putImages({QStringLiteral("BrandLight")});
    DockTileBundle::setAppIcon(QVariant(1));
    auto tile = bundle().host().serve();
    ASSERT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("BrandLight"));
    // Recorded so the failed redraw below can be shown to add no display.
    const int displays = tile->displayCount();

    // Neither the plain nor the -27 form of the new choice exists.
    DockTileBundle::setAppIcon(QVariant(4));
    // Handing the same tile in again makes the plug-in draw it from the new choice, 4, whose
    // images are absent.
    plugIn().setDockTile(tile);
    EXPECT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("BrandLight"));
    EXPECT_EQ(tile->displayCount(), displays);

    // A new tile with nothing to show is never displayed.
    auto fresh = bundle().host().serve(QSize(64, 64), 27);
    EXPECT_TRUE(fresh->contentImage().isNull());
    EXPECT_EQ(fresh->displayCount(), 0);

    // A broken image counts as missing.
    ASSERT_TRUE(writeFile(bundle().resources() + QStringLiteral("/RocketLight.png"), "not a picture"));
    plugIn().setDockTile(tile);
    EXPECT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("BrandLight"));
}

TEST_F(DockTileTest, ChoosingTheOwnIconClearsTheContent)
{
    bundle().putImages(sixImages());
    DockTileBundle::setAppIcon(QVariant(2));
    auto tile = bundle().host().serve();
    // Choice 2 with no theme shows ClassicLight, so there is content to clear.
    ASSERT_FALSE(tile->contentImage().isNull());

    DockTileBundle::setAppIcon(QVariant(0));
    plugIn().setDockTile(tile);
    EXPECT_TRUE(tile->contentImage().isNull());
    // The 2 displays from serve plus 2 more from setDockTile, which displays like serve: once
    // directly and once for the appearance.
    EXPECT_EQ(tile->displayCount(), 4);

    // The host then shows the application's own icon.
    QImage own(16, 16, QImage::Format_ARGB32);
    own.fill(Qt::red);
    tile->setApplicationIcon(own);
    // With no content, render draws the application icon just set, so the sampled pixel is red.
    EXPECT_EQ(tile->render().pixelColor(64, 64), QColor(Qt::red));
}

TEST_F(DockTileTest, WritingTheIconThemeRedrawsTheTile)
{
    bundle().putImages(sixImages());
    DockTileBundle::setAppIcon(QVariant(1));
    DockTileBundle::setIconTheme(QVariant(QStringLiteral("ClearLight")));
    auto tile = bundle().host().serve();
    ASSERT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("BrandLight"));

    DockTileBundle::setIconTheme(QVariant(QStringLiteral("ClearDark")));
    // The new theme reaches the tile without another setDockTile and not at once, so the check
    // waits for it.
    EXPECT_TRUE(waitUntil([&] { return DockTileBundle::shownImage(*tile, allNames()) == QStringLiteral("BrandDark"); }));

}

TEST_F(DockTileTest, ASecondTileWithoutANilInBetweenEndsTheFirstsSubscriptions)
{
    bundle().putImages(sixImages());
    DockTileBundle::setAppIcon(QVariant(2));
    DockTileBundle::setIconTheme(QVariant(QStringLiteral("ClearLight")));
    auto first = bundle().host().serve();
    // The second serve comes with no nil tile in between, and this is what moves the subscriptions
    // to it.
    auto second = bundle().host().serve();
    ASSERT_EQ(first->displayCount(), 2);

    DockTileBundle::setIconTheme(QVariant(QStringLiteral("ClearDark")));
    ASSERT_TRUE(waitUntil([&] { return DockTileBundle::shownImage(*second, allNames()) == QStringLiteral("ClassicDark"); }));
    // 2 from serve plus 1 for the theme change; first keeps its 2 and its ClassicLight.
    EXPECT_EQ(second->displayCount(), 3);
    EXPECT_EQ(first->displayCount(), 2);
    EXPECT_EQ(DockTileBundle::shownImage(*first, allNames()), QStringLiteral("ClassicLight"));
}

TEST_F(DockTileTest, WithoutAPortalTheAutomaticThemeFollowsThePalette)
{
    // A portal on a real session bus could decide the automatic theme in place of the palette.
    if (QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "a session bus may carry a real desktop portal";
    }
    bundle().putImages(sixImages());
    DockTileBundle::setAppIcon(QVariant(4));
    DockTileBundle::setIconTheme(QVariant(QStringLiteral("RegularAutomatic")));
    // The palette is process-wide, so it is put back at the end for the tests that follow.
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, Qt::white);
    QGuiApplication::setPalette(light);

    auto tile = bundle().host().serve();
    EXPECT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("RocketLight"));

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    // Checked right after setPalette, without waiting: the palette change redraws the tile before
    // setPalette returns.
    EXPECT_EQ(DockTileBundle::shownImage(*tile, allNames()), QStringLiteral("RocketDark"));
    const int displays = tile->displayCount();
    // Another palette change with the same verdict is no new appearance.
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(tile->displayCount(), displays);

    QGuiApplication::setPalette(original);
}

// Each variant in both forms, with the images the project ships, written to PNG files
// ($AMBRIX_DOCKTILE_RENDER_DIR when set) for a look.
TEST_F(DockTileTest, RendersTheShippedImages)
{
    // The shipped images replace the flat test colours, so these tiles are real pictures.
    bundle().putShippedImages();
    QString folder = qEnvironmentVariable("AMBRIX_DOCKTILE_RENDER_DIR");
    if (folder.isEmpty()) {
        folder = makeTempDir(QStringLiteral("docktile-renders"));
    }
    QDir().mkpath(folder);
    QList<QImage> seen;
    // Choices 1 to 4, each under a light and a dark theme: eight tiles.
    for (int raw = 1; raw <= 4; ++raw) {
        for (const char* theme : {"ClearLight", "ClearDark"}) {
            SCOPED_TRACE(raw);
            SCOPED_TRACE(theme);
            DockTileBundle::setAppIcon(QVariant(raw));
            DockTileBundle::setIconTheme(QVariant(QString::fromUtf8(theme)));
            auto tile = bundle().host().serve(QSize(256, 256));
            ASSERT_FALSE(tile->contentImage().isNull());
            const QImage shown = tile->displayed();
            // Alpha above 200 at the centre means the middle of the drawn tile is close to opaque.
            EXPECT_GT(qAlpha(shown.pixel(128, 128)), 200);
            const QString path = folder + QStringLiteral("/tile-%1-%2.png").arg(raw).arg(QString::fromUtf8(theme));
            EXPECT_TRUE(platform::DockTileHost::savePng(*tile, path));
            // classicDark (3) draws the Classic images (2); every other pair differs.
            if (raw != 3) {
                for (const QImage& earlier : seen) {
                    EXPECT_NE(shown, earlier);
                }
                seen << shown;
            } else {
                EXPECT_TRUE(seen.contains(shown));
            }
            // Ends this tile so the next pass serves a fresh one.
            bundle().host().stop();
        }
    }
}

} // namespace
