// The preferences window with its real pages: each tab's page fits the window, so nothing of it is
// cut off at an edge, squeezed below the size its text needs, or hidden behind the tab bar.
#include "OperationsFakes.h"
#include "PreferencesFakes.h"

#include "app/Bundle.h"
#include "app/ShortcutRecorder.h"
#include "catalog/LaunchpadApp.h"
#include "preferences/AboutTabView.h"
#include "preferences/AdvancedTabView.h"
#include "preferences/AppsTabView.h"
#include "preferences/GeneralTabView.h"
#include "preferences/InterfaceTabView.h"
#include "preferences/PreferencesViewController.h"
#include "preferences/PreferencesWindowController.h"
#include "support/ViewGrab.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace ambrix;
using test::hiddenApp;

namespace {

QString describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) {
        text += QStringLiteral(" ") + widget->objectName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text += QStringLiteral(" \"") + label->text() + QStringLiteral("\"");
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text += QStringLiteral(" \"") + button->text() + QStringLiteral("\"");
    }
    return text;
}

// What of the page a person would not see whole: a visible widget that reaches outside any of its
// ancestors up to the window (Qt clips it there), or a text or control narrower or lower than it
// needs.
QStringList clippedParts(QWidget* page)
{
    QWidget* window = page->window();
    QStringList found;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() == 0 || widget->height() == 0) {
            continue;
        }
        for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            const QRect inAncestor(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
            if (!ancestor->rect().contains(inAncestor)) {
                found.append(QStringLiteral("%1 at %2,%3 %4×%5 outside %6 (%7×%8)")
                                 .arg(describe(widget))
                                 .arg(inAncestor.x())
                                 .arg(inAncestor.y())
                                 .arg(inAncestor.width())
                                 .arg(inAncestor.height())
                                 .arg(describe(ancestor))
                                 .arg(ancestor->width())
                                 .arg(ancestor->height()));
                break;
            }
            if (ancestor == window) {
                break;
            }
        }
        if (const auto* recorder = qobject_cast<ShortcutRecorder*>(widget); recorder && recorder->shownText() != recorder->text()) {
            found.append(QStringLiteral("%1 shows \"%2\" of \"%3\"")
                             .arg(describe(widget), recorder->shownText(), recorder->text()));
        }
        const bool ownText = qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget);
        // A widget of a fixed size (a glyph button, a step arrow) is drawn for that size.
        const bool fixedSize = widget->minimumSize() == widget->maximumSize();
        if (!ownText || fixedSize) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool wraps = label && label->wordWrap();
        const QSize needed = wraps ? QSize(0, label->heightForWidth(label->width())) : widget->minimumSizeHint();
        if (widget->width() < needed.width() || widget->height() < needed.height()) {
            found.append(QStringLiteral("%1 is %2×%3 but needs %4×%5")
                             .arg(describe(widget))
                             .arg(widget->width())
                             .arg(widget->height())
                             .arg(needed.width())
                             .arg(needed.height()));
        }
    }
    return found;
}

struct RealPagesFixture : ::testing::Test {
    RealPagesFixture()
    {
        controller.setInteractionOverlay = [](bool) {};
        controller.pageFactory = [this](int index) -> QWidget* {
            switch (index) {
            case 1: return new InterfaceTabView(fakes.services);
            case 2: return new AppsTabView(fakes.services, ops.ops);
            case 3: return new AdvancedTabView(fakes.services, ops.ops);
            case 4: return new AboutTabView(Bundle::main(), {QStringLiteral("en")});
            default: return new GeneralTabView(fakes.services);
            }
        };
    }
    ~RealPagesFixture() override
    {
        controller.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window on the tab and lets it fit the page (layout callbacks and the resize).
    QWidget* openOn(int index)
    {
        controller.show();
        settle();
        controller.viewController()->selectTab(index);
        settle();
        return controller.viewController()->page(index);
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            test::drainMainQueue();
            test::advance(0.5);
        }
        QCoreApplication::processEvents();
    }
    void expectNothingClipped(QWidget* page)
    {
        ASSERT_NE(page, nullptr);
        QWidget* window = controller.window();
        // The page has all the room below the tab bar, and it fills it.
        const QRect inWindow(page->mapTo(window, QPoint(0, 0)), page->size());
        EXPECT_EQ(inWindow.top(), PreferencesViewController::toolbarHeight);
        EXPECT_EQ(inWindow.bottom(), window->height() - 1);
        EXPECT_EQ(window->width(), 400);
        const QStringList clipped = clippedParts(page);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
    }

    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    PreferencesWindowController controller;
};

} // namespace

TEST_F(RealPagesFixture, TheGeneralPageFitsWithAndWithoutAccessibility)
{
    // A shortcut longer than the recorder's prompts.
    fakes.shortcuts->setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier));
    for (const bool trusted : {false, true}) {
        fakes.trusted = trusted;
        expectNothingClipped(openOn(0));
        test::saveGrab(*controller.window(), QStringLiteral("general-tab-long-hotkey"));
        controller.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RealPagesFixture, TheInterfacePageFits)
{
    expectNothingClipped(openOn(1));
}

TEST_F(RealPagesFixture, TheAppsPageGrowsWithItsHiddenApps)
{
    expectNothingClipped(openOn(2));
    const int empty = controller.window()->height();
    controller.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // More rows than the empty list's placeholder is high.
    for (const char* name : {"Calculator", "Chess", "Dictionary", "Font Book", "Photo Booth"}) {
        ops.hidden.append(hiddenApp(QString::fromLatin1(name), QString::fromLatin1(name)));
    }
    expectNothingClipped(openOn(2));
    EXPECT_GT(controller.window()->height(), empty);
}

TEST_F(RealPagesFixture, TheAdvancedPageFits)
{
    expectNothingClipped(openOn(3));
}

TEST_F(RealPagesFixture, TheAboutPageFitsAndNamesItsRights)
{
    auto* about = qobject_cast<AboutTabView*>(openOn(4));
    expectNothingClipped(about);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->rightsText().startsWith(QStringLiteral("Copyright ©"))) << about->rightsText().toStdString();
}
