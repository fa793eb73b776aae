/*
 * Checks that the launcher menu draws its symbol icons in its own text colours with enough
 * contrast against its background, and that its popup is masked to a rounded shape filled with
 * that background. It also checks that the busy spinner advances only between start and stop, and
 * that showInButton takes over a push button's text and enabled state while busy and gives them
 * back afterwards. Time for the spinner is moved with test::advance rather than by waiting. The
 * button test runs the busy and idle switch twice: once with no busy text and once with text.
 */
#include "app/BusySpinner.h"
#include "app/LauncherMenu.h"
#include "support/Contrast.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>


using namespace ambrix;
using test::contrast;

namespace {

// The colour of the most opaque pixel of a picture.
QColor strongestPixel(const QImage& image)
{
    // Starting from fully transparent means a picture with no visible pixel returns alpha 0, and
    // the caller's alpha check then stops the case. The strict comparison keeps the first pixel
    // found, row by row, when several share the highest alpha.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha()) {
                best = c;
            }
        }
    }
    return best;
}

} // namespace

TEST(LauncherMenu, SymbolsAreDrawnInTheMenusTextColoursAndReadOnItsBackground)
{
    const QIcon icon = LauncherMenu::symbolIcon(QStringLiteral("pencil"));
    ASSERT_FALSE(icon.isNull());
    // Each case pairs an icon mode with the colour its pixels must have and the lowest contrast
    // ratio allowed against the menu background. Disabled symbols get the lower bar of 3.0.
    const struct {
        QIcon::Mode mode;
        QColor expected;
        double minimumContrast;
    } cases[] = {
        {QIcon::Normal, LauncherMenu::textColor(), 4.5},
        {QIcon::Disabled, LauncherMenu::disabledTextColor(), 3.0},
    };
    for (const auto& c : cases) {
        // Antialiased edge pixels have blended colours, so only the most opaque pixel of a 32x32
        // rendering is compared.
        const QColor drawn = strongestPixel(icon.pixmap(QSize(32, 32), c.mode).toImage());
        // A nearly transparent result would make the RGB comparison meaningless, so this assertion
        // ends the test there. The mode is streamed as an int to tell the two cases apart in
        // failure output.
        ASSERT_GT(drawn.alpha(), 200) << int(c.mode);
        EXPECT_EQ(drawn.rgb(), c.expected.rgb()) << int(c.mode);
        EXPECT_GE(contrast(drawn, LauncherMenu::backgroundColor()), c.minimumContrast) << int(c.mode);
    }
    EXPECT_GE(contrast(LauncherMenu::selectedTextColor(), LauncherMenu::selectedColor()), 4.5);
    // An unknown symbol name gives a null icon rather than some fallback picture.
    EXPECT_TRUE(LauncherMenu::symbolIcon(QStringLiteral("no.such.symbol")).isNull());
}

TEST(LauncherMenu, ThePopupIsRoundedAndDarkOverTheLauncher)
{
    LauncherMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Rename"));
    menu.popup(QPoint(100, 100));
    // popup() shows the menu through the event loop, so events are processed before grabbing.
    // Otherwise the grab and the mask might not reflect the shown, laid-out menu.
    QCoreApplication::processEvents();
    const QImage picture = menu.grab().toImage();
    // Inside: the menu's own background; the corner itself lies outside the window's shape.
    const QColor inside = picture.pixelColor(4, picture.height() / 2);
    const QColor background = LauncherMenu::backgroundColor();
    // The summed per-channel difference may be at most 12. For example, a pixel off by 4 in each
    // of red, green and blue still passes, which leaves room for slight blending.
    EXPECT_LE(std::abs(inside.red() - background.red()) + std::abs(inside.green() - background.green())
                  + std::abs(inside.blue() - background.blue()),
              12)
        << inside.name().toStdString();
    // The top-left pixel lies outside the mask while the centre lies inside, which is what a
    // rounded window shape gives.
    EXPECT_FALSE(menu.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(menu.mask().contains(QPoint(menu.width() / 2, menu.height() / 2)));
    menu.hide();
}

TEST(BusySpinner, TurnsOnTheClockOnlyWhileSpinning)
{
    BusySpinner spinner;
    spinner.start();
    const int first = spinner.leadingSpoke();
    // The spinner moves one spoke per secondsPerTurn / spokes. After 3.5 such steps exactly three
    // moves have happened, and the extra half step keeps the check away from a step boundary. The
    // modulo lets a start near the last spoke wrap around to the first ones.
    test::advance(BusySpinner::secondsPerTurn / BusySpinner::spokes * 3.5);
    EXPECT_EQ(spinner.leadingSpoke(), (first + 3) % BusySpinner::spokes);
    spinner.stop();
    const int stopped = spinner.leadingSpoke();
    // Half a second with no change after stop() shows the spinner no longer follows the clock.
    test::advance(0.5);
    EXPECT_EQ(spinner.leadingSpoke(), stopped);
}

TEST(BusySpinner, AButtonShowsItWhileBusyAndGetsItsTextBack)
{
    QPushButton button(QStringLiteral("Add to Dock"));
    button.show();
    // The idle width is kept to check later that a busy button with only a spinner is not narrower
    // than before.
    const int idleWidth = button.width();
    const struct {
        QString busyText;
        bool centred;
    } cases[] = {{QString(), true}, {QStringLiteral("Exporting…"), false}};
    for (const auto& c : cases) {
        // Turning busy on disables the button, sets its text to the busy text and shows a spinning
        // child that inButton finds again.
        BusySpinner::showInButton(&button, true, QStringLiteral("Add to Dock"), c.busyText);
        // As a layout would: the button takes the size its busy content asks for.
        button.adjustSize();
        BusySpinner* spinner = BusySpinner::inButton(&button);
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isVisible());
        EXPECT_TRUE(spinner->isSpinning());
        EXPECT_FALSE(button.isEnabled());
        EXPECT_EQ(button.text(), c.busyText);
        // The spinner's geometry is in the button's own coordinates, so it must fit inside
        // button.rect().
        EXPECT_TRUE(button.rect().contains(spinner->geometry()));
        if (c.centred) {
            EXPECT_GE(button.width(), idleWidth);
            EXPECT_NEAR(spinner->geometry().center().x(), button.rect().center().x(), 1);
        } else {
            // Before the text: left of the centre.
            EXPECT_LT(spinner->geometry().right(), button.rect().center().x());
        }
        // Turning busy off hides and stops the same spinner, re-enables the button and sets the
        // text passed here. The next loop pass then starts from the idle state again.
        BusySpinner::showInButton(&button, false, QStringLiteral("Add to Dock"));
        EXPECT_FALSE(spinner->isVisible());
        EXPECT_FALSE(spinner->isSpinning());
        EXPECT_TRUE(button.isEnabled());
        EXPECT_EQ(button.text(), QStringLiteral("Add to Dock"));
    }
}
