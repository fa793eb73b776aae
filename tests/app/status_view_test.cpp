/*
 * Tests the status placard and several small widgets drawn with the same look.
 * StatusView::layoutFor is checked as a pure rule in y-up coordinates, then the widget is checked
 * in Qt's y-down coordinates after setType and applyType. StatusViewType covers equality, titles
 * and which image and tint each case gives. TitleBar covers its circle geometry, hover and clicks,
 * CustomImage its colour multiply, and BadgedMenu its title parts and row widget. Many tests paint
 * onto a backdrop, save the grab, and measure it with the luminance and contrast helpers.
 */
#include "app/AssetCatalog.h"
#include "app/BadgedMenuTitle.h"
#include "app/CustomImage.h"
#include "app/ImageView.h"
#include "app/LaunchpadConfig.h"
#include "app/StatusView.h"
#include "app/TitleBar.h"
#include "support/Contrast.h"
#include "support/ViewGrab.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// The launcher's dark, blurred backdrop for looking at placards.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with a diagonal dark gradient; children placed on it are grabbed over
    // this backdrop.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, width(), height());
        shade.setColorAt(0.0, QColor(0x1C, 0x22, 0x33));
        shade.setColorAt(1.0, QColor(0x2E, 0x1F, 0x33));
        painter.fillRect(rect(), shade);
    }
};

} // namespace

TEST(StatusViewLayoutRule, CentresTheBlockOfImageAndTitle)
{
    // An 800×600 view with a 90×30 label: block = 120 image + 16 gap + 30 label = 166; blockTop,
    // y-up, = (600 + 166) / 2 = 383; image at x (800 − 120) / 2 = 340, y 383 − 120 = 263; label
    // top 263 − 16 = 247, bottom 247 − 30 = 217, x (800 − 90) / 2 = 355.
    const StatusViewLayout layout = StatusView::layoutFor(QSizeF(800, 600), QSizeF(90, 30));
    EXPECT_EQ(layout.blockHeight, 166);
    EXPECT_EQ(layout.blockTop, 383);
    EXPECT_EQ(layout.imageFrame, QRectF(340, 263, 120, 120));
    EXPECT_EQ(layout.labelFrame.top() + layout.labelFrame.height(), 247) << "label's top edge, y-up";
    EXPECT_EQ(layout.labelFrame.y(), 217) << "label's bottom edge, y-up";
    EXPECT_EQ(layout.labelFrame.x(), 355);

    // The label's width is clamped to the view's 300, which puts its x at 0.
    EXPECT_EQ(StatusView::layoutFor(QSizeF(300, 600), QSizeF(500, 30)).labelFrame, QRectF(0, 217, 300, 30))
        << "a label wider than the view is narrowed to it";
    // A zero-width label still gets a width of 1.
    EXPECT_EQ(StatusView::layoutFor(QSizeF(300, 600), QSizeF(0, 30)).labelFrame.width(), 1);
}

TEST(StatusViewTypes, CompareByCaseAndCustomStrings)
{
    // Built-in cases compare by case alone; custom ones also compare icon name, title and the
    // third string, so changing any one of them makes them unequal.
    EXPECT_EQ(StatusViewType::loading(), StatusViewType::loading());
    EXPECT_FALSE(StatusViewType::loading() == StatusViewType::searchNoResult());
    const auto a = StatusViewType::custom(QStringLiteral("lock"), QStringLiteral("Locked"), QStringLiteral("one"));
    EXPECT_EQ(a, StatusViewType::custom(QStringLiteral("lock"), QStringLiteral("Locked"), QStringLiteral("one")));
    EXPECT_FALSE(a == StatusViewType::custom(QStringLiteral("lock"), QStringLiteral("Locked"), QStringLiteral("two")));
    EXPECT_FALSE(a == StatusViewType::custom(QStringLiteral("wifi.slash"), QStringLiteral("Locked"), QStringLiteral("one")));
    // A built-in case never equals a custom one, even when the custom one uses the same icon name
    // and title.
    EXPECT_FALSE(StatusViewType::noPermission() == StatusViewType::custom(QStringLiteral("lock"), QStringLiteral("权限不足")));

    EXPECT_EQ(StatusViewType::loading().title(), QStringLiteral("Initializing"));
    EXPECT_EQ(StatusViewType::searchNoResult().title(), QStringLiteral("No Results"));
    EXPECT_EQ(StatusViewType::noPermission().title(), QStringLiteral("权限不足"));
    EXPECT_EQ(StatusViewType::networkError().title(), QStringLiteral("网络错误"));
}

TEST(StatusViewWidget, ShowsTheImageAndTintOfEachType)
{
    StatusView view(StatusViewType::searchNoResult());
    view.resize(800, 600);
    // The no-result placard shows a named asset that is not a template, and tintColor is empty, so
    // its own colours are drawn.
    EXPECT_EQ(view.imageView()->image().name(), QStringLiteral("SearchEmpty"));
    EXPECT_FALSE(view.imageView()->image().isTemplate());
    EXPECT_FALSE(view.imageView()->tintColor()) << "an asset image keeps its colours";

    // setType only stores the type; the label and image change when applyType is called.
    view.setType(StatusViewType::noPermission());
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("No Results")) << "setting the type alone changes nothing";
    view.applyType();
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("权限不足"));
    EXPECT_TRUE(view.imageView()->image().isTemplate()) << "the system lock symbol";
    ASSERT_TRUE(view.imageView()->tintColor());
    // The tolerance of 0.002 allows for 8-bit alpha: 153 / 255 is 0.6.
    EXPECT_NEAR(view.imageView()->tintColor()->alphaF(), 0.6, 0.002);
    // Masking with 0xFFFFFF drops the alpha byte, so only the colour must be white.
    EXPECT_EQ(view.imageView()->tintColor()->rgb() & 0xFFFFFF, 0xFFFFFFu);

    // An unknown image name leaves the image null while the title is still shown.
    view.setType(StatusViewType::custom(QStringLiteral("no.such.image"), QStringLiteral("Only words")));
    view.applyType();
    EXPECT_TRUE(view.imageView()->image().isNull());
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Only words"));
    // Tinting follows the type, not the image name: a custom placard with the lock image stays
    // untinted.
    view.setType(StatusViewType::custom(QStringLiteral("lock"), QStringLiteral("Custom lock")));
    view.applyType();
    EXPECT_FALSE(view.imageView()->tintColor()) << "only the two system placards are tinted";
}

TEST(StatusViewWidget, LaysOutInQtCoordinates)
{
    StatusView view(StatusViewType::loading());
    view.resize(800, 600);
    view.show(); // hidden widgets get their resize events only when shown
    const int labelHeight = view.titleLabel()->sizeHint().height();
    EXPECT_EQ(view.titleLabel()->font().pixelSize(), LaunchpadConfig::titleTextSize);
    // In y-down terms the block is 120 + 16 + the real label height, centred on the view's middle
    // at y 300.
    const qreal block = 136 + labelHeight;
    const QRect image = view.imageView()->geometry();
    EXPECT_EQ(image.size(), QSize(120, 120));
    EXPECT_EQ(image.x(), 340);
    EXPECT_NEAR(image.y(), 300 - block / 2.0, 0.5) << "the block's top edge";
    const QRect label = view.titleLabel()->geometry();
    // The label starts 16 below the image's bottom edge.
    EXPECT_EQ(label.y(), image.y() + 120 + 16);
    EXPECT_EQ(label.height(), labelHeight);
    EXPECT_NEAR(label.center().x(), 400, 1.0);

    // A custom type with an empty image name and a long title, then a 160-wide view: the label is
    // narrowed to the view and its text ends in an ellipsis (U+2026).
    view.setType(StatusViewType::custom(QString(), QStringLiteral("A title far too wide for such a narrow placard")));
    view.applyType();
    view.resize(160, 400);
    EXPECT_EQ(view.titleLabel()->geometry().width(), 160);
    EXPECT_TRUE(view.titleLabel()->text().endsWith(QChar(0x2026)));
}

TEST(StatusViewWidget, GrabsTheLoadingAndNoResultPlacards)
{
    // Each placard is parented to its own backdrop, so it is destroyed with that backdrop at the
    // end of the iteration.
    for (const StatusViewType& type : {StatusViewType::loading(), StatusViewType::searchNoResult(), StatusViewType::networkError()}) {
        Backdrop backdrop;
        backdrop.resize(480, 360);
        StatusView* view = new StatusView(type, &backdrop);
        view->setGeometry(backdrop.rect());
        const QImage picture = backdrop.grab().toImage();
        // The grab is saved under the type's icon name, one file per placard.
        test::saveGrab(picture, QStringLiteral("status-") + type.iconName());
        // The placard's picture and text stand out from the backdrop around the middle.
        EXPECT_GT(test::shareUnlikeBackground(picture, QRect(90, 60, 300, 240)), 0.02) << type.iconName().toStdString();
    }
}

TEST(StatusViewWidget, TheTitleReadsOverAnyDesktopPicture)
{
    // The launcher's backdrop is the desktop picture, dimmed: from a white one to a dark one.
    for (const QColor& behind : {QColor(Qt::white), QColor(170, 117, 96), QColor(0x1C, 0x22, 0x33)}) {
        // Auto-fill makes the backdrop paint its Window palette colour, which the grab then
        // captures behind the placard.
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, behind);
        backdrop.setPalette(palette);
        backdrop.resize(480, 360);
        StatusView* view = new StatusView(StatusViewType::searchNoResult(), &backdrop);
        view->setGeometry(backdrop.rect());
        const QImage picture = backdrop.grab().toImage();
        const QRect title = view->titleLabel()->geometry();
        ASSERT_FALSE(title.isEmpty());
        // What lies right behind the letters: the title's own box just before its first letter.
        const QColor plate = picture.pixelColor(title.left() + 6, title.center().y());
        // Starts from the plate colour and keeps the brightest pixel inside the title, 6 pixels in
        // from each side, as the core of a letter.
        QColor letters = plate;
        for (int y = title.top(); y <= title.bottom(); ++y) {
            for (int x = title.left() + 6; x <= title.right() - 6; ++x) {
                if (test::luminance(picture.pixelColor(x, y)) > test::luminance(letters)) {
                    letters = picture.pixelColor(x, y);
                }
            }
        }
        // The title must keep a contrast of at least 4.5 over white, mid-brown and dark backdrops
        // alike.
        EXPECT_GE(test::contrast(letters, plate), 4.5) << behind.name().toStdString();
    }
}

TEST(TitleBarWidget, ShowsCirclesAndTitleAsAsked)
{
    TitleBar bare;
    bare.resize(300, 32);
    // With no title and no mini circle, only the 14×14 close circle at (9, 9) exists, and the bar
    // asks for just 32×32.
    EXPECT_EQ(bare.closeCircleRect(), QRectF(9, 9, 14, 14));
    EXPECT_TRUE(bare.miniCircleRect().isEmpty());
    EXPECT_TRUE(bare.titleRect().isEmpty());
    EXPECT_EQ(bare.sizeHint(), QSize(32, 32));

    TitleBar full(QStringLiteral("Uninstall"), true);
    full.resize(300, 32);
    // The mini circle sits 9 after the close circle: 9 + 14 + 9 = 32.
    EXPECT_EQ(full.miniCircleRect(), QRectF(32, 9, 14, 14));
    EXPECT_NEAR(full.titleRect().center().x(), 150, 0.5);
    // The width asked for leaves 9 + 37 + 9 on both sides of the title, so it stays centred beside
    // the two circles.
    EXPECT_GE(full.sizeHint().width(), 2 * (9 + 37 + 9) + int(full.titleRect().width()));
}

TEST(TitleBarWidget, HoverShowsGlyphsAndTapsRunActions)
{
    int closes = 0;
    int minis = 0;
    TitleBar bar(QString(), true, [&] { ++closes; }, [&] { ++minis; });
    bar.resize(300, 32);
    bar.show();
    // The bar must be exposed before synthetic mouse moves produce the hover changes checked
    // below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseMove(&bar, QPoint(16, 16));
    EXPECT_TRUE(bar.isHoveringClose());
    EXPECT_FALSE(bar.isHoveringMini());
    // (39, 16) is the centre of the mini circle: 32 + 7.
    QTest::mouseMove(&bar, QPoint(39, 16));
    EXPECT_FALSE(bar.isHoveringClose());
    EXPECT_TRUE(bar.isHoveringMini());
    QTest::mouseMove(&bar, QPoint(150, 16));
    EXPECT_FALSE(bar.isHoveringMini());

    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(closes, 1);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(39, 16));
    EXPECT_EQ(minis, 1);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(100, 16));
    // (10, 10) is about 8.5 from the close circle's centre at (16, 16), beyond its radius of 7, so
    // the hit test is round and this click does nothing.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(10, 10)) /* corner of the square, outside the circle */;
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(minis, 1);

    TitleBar silent;
    silent.resize(100, 32);
    // A bar built without actions must take a click on its close circle without any effect.
    QTest::mouseClick(&silent, Qt::LeftButton, {}, QPoint(16, 16)); // no action: nothing happens
    SUCCEED();
}

TEST(TitleBarWidget, GrabsTheBarWithHoverGlyphs)
{
    Backdrop backdrop;
    backdrop.resize(360, 84);
    QPalette palette = backdrop.palette();
    // A nearly opaque white text colour (alpha 220) for both bars' titles.
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 220));
    auto* plain = new TitleBar(QStringLiteral("Preferences"), true, {}, {}, &backdrop);
    plain->setPalette(palette);
    plain->setGeometry(0, 0, 360, 32);
    auto* hovered = new TitleBar(QStringLiteral("Uninstall Apps"), true, {}, {}, &backdrop);
    hovered->setPalette(palette);
    hovered->setGeometry(0, 44, 360, 32);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    QTest::mouseMove(hovered, QPoint(16, 16));
    ASSERT_TRUE(hovered->isHoveringClose());
    // The glyph's fade ends at once, whichever clock drives it, without waiting on the wall clock.
    for (QVariantAnimation* fade : hovered->findChildren<QVariantAnimation*>()) {
        // Moving every child animation to its end puts the hover glyph in its final state.
        fade->setCurrentTime(fade->totalDuration());
    }
    // Advancing the test clock lets any timing driven by that clock settle before the grab.
    test::advance(0.2);
    const QImage picture = backdrop.grab().toImage();
    test::saveGrab(picture, QStringLiteral("titlebar"));
    // The hovered close circle carries its dark glyph at its centre; the other one is plain red.
    const QColor glyph = picture.pixelColor(16, 44 + 16);
    // The centre of the hovered close circle, 44 down, is darker than the plain red because of the
    // glyph.
    EXPECT_LT(glyph.red(), 200) << glyph.name().toStdString();
    EXPECT_EQ(picture.pixelColor(16, 16).name(), QStringLiteral("#ff5f57"));
    // A bar with neither title nor mini circle, grabbed alone, must show the same red at the close
    // circle's centre.
    const QImage closeOnly = [] {
        TitleBar bar;
        bar.resize(32, 32);
        return bar.grab().toImage();
    }();
    EXPECT_EQ(QColor(closeOnly.pixel(16, 16)).name(), QStringLiteral("#ff5f57"));
}

TEST(CustomImageWidget, FramesAndMultipliesTheNamedImage)
{
    CustomImage plain(QStringLiteral("Loading"), 48);
    // The size hint is the square side the image was created with.
    EXPECT_EQ(plain.sizeHint(), QSize(48, 48));
    const QImage original = plain.renderedImage();
    // Multiplying by pure red zeroes the green channel; alpha must stay unchanged at every pixel.
    CustomImage multiplied(QStringLiteral("Loading"), 48, QColor(255, 0, 0), true);
    const QImage red = multiplied.renderedImage();
    bool sawPixel = false;
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            const QColor before = QColor::fromRgba(original.pixel(x, y));
            const QColor after = QColor::fromRgba(red.pixel(x, y));
            ASSERT_EQ(after.alpha(), before.alpha());
            // Only mostly opaque pixels are checked, since faint edge pixels may round
            // differently.
            if (after.alpha() > 128) {
                ASSERT_EQ(after.green(), 0);
                sawPixel = true;
            }
        }
    }
    // Guards against an empty image passing the loop without checking anything.
    EXPECT_TRUE(sawPixel);
    multiplied.setMultiply(false);
    // Turning multiply off returns exactly the untinted image, even with a colour still set.
    EXPECT_EQ(multiplied.renderedImage(), original) << "the colour is not used without multiply";
    // An unknown image name renders fully transparent pixels.
    EXPECT_EQ(CustomImage(QStringLiteral("Unknown"), 20).renderedImage().pixel(10, 10), 0u);
}

TEST(BadgedMenu, TitleHasTwoBlanksAndTheNewBadge)
{
    const BadgedMenuTitle title = makeBadgedMenuTitle(QStringLiteral("Export Layout"));
    // Two blanks separate the title from the badge text in the plain form.
    EXPECT_EQ(title.plainText(), QStringLiteral("Export Layout  NEW"));
    EXPECT_EQ(title.titleFont.pixelSize(), 13);
    EXPECT_EQ(title.badgeFont.pixelSize(), 10);
    EXPECT_EQ(title.badgeFont.weight(), QFont::DemiBold);
    EXPECT_EQ(title.badgeColor, AssetCatalog::colorNamed(QStringLiteral("NewBadge")));
    EXPECT_EQ(title.badgeBaselineOffset, 1.0);

    QMenu menu;
    menu.addAction(QStringLiteral("Plain item"));
    auto* action = new BadgedMenuAction(QStringLiteral("Export Layout"), &menu);
    menu.addAction(action);
    QSignalSpy triggered(action, &QAction::triggered);
    // requestWidget creates the custom row for this menu; qobject_cast gives null if the row is of
    // another type.
    auto* row = qobject_cast<BadgedMenuItemWidget*>(action->requestWidget(&menu));
    ASSERT_NE(row, nullptr);
    row->resize(row->sizeHint());
    EXPECT_EQ(action->text(), QStringLiteral("Export Layout"));
    // The badge starts more than 28 pixels in, after the title text.
    EXPECT_GT(row->badgeRect().left(), 28);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(triggered.count(), 1);
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(triggered.count(), 2);
    // A disabled action ignores clicks on its row, so the count stays at 2; it is enabled again
    // before the picture.
    action->setEnabled(false);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(triggered.count(), 2);
    action->setEnabled(true);

    Backdrop backdrop;
    backdrop.resize(220, 60);
    QPalette palette = row->palette();
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    row->setPalette(palette);
    // The row is moved onto a backdrop and placed 14 down so the saved picture shows it over the
    // launcher's dark shade.
    row->setParent(&backdrop);
    row->setGeometry(0, 14, 220, row->sizeHint().height());
    test::saveGrab(backdrop, QStringLiteral("badged-menu"));
}
