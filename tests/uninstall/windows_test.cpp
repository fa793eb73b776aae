/*
 * Drives the uninstall window and the permissions prompt through their controllers, with scans,
 * removals, running applications, clocks and logs all answered by the UninstallWindowTest fixture.
 * A test fills scanResult and opens the window; the scan stays pending until runScans delivers it.
 * A click on Remove queues a removal that runRemovals completes, failing the items named in
 * failingNames. The checks read the widgets back: grouping and order, selection and sizes,
 * scrolling, title wrapping and elision, sheets, the failure log, and the force-quit wait, which
 * moves only when test::advance steps the clock. The byte-count table and the permission-text test
 * need no window.
 */
#include "UninstallWindowFixture.h"
#include "support/ForeignWords.h"

#include "app/PaddedButton.h"
#include "catalog/ShownTitle.h"
#include "app/StandardWindow.h"
#include "support/ViewGrab.h"
#include "uninstall/AppUninstallItemRowView.h"
#include "uninstall/ByteCountFormatter.h"
#include "uninstall/ElidedLabel.h"
#include "uninstall/SystemPermissionsView.h"
#include "uninstall/UninstallCategoryHeaderView.h"
#include "uninstall/UninstallContentView.h"
#include "uninstall/UninstallWindowController.h"
#include "uninstall/WindowIdentifiers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using Category = AppUninstallItem::Category;
using Kind = AppUninstallItem::Kind;

// Units are decimal throughout. Zero reads Zero KB, and under 1000 bytes are counted as bytes.
// Kilobytes are rounded half up to whole numbers, and a value that would round to 1000 KB becomes
// 1 MB. Megabytes show up to one decimal and gigabytes two, so 1,550,000 gives 1.6 MB and
// 2,040,000,000 gives 2.04 GB.
TEST(ByteCount, FileStyleTable)
{
    const QPair<qint64, const char*> cases[] = {
        {0, "Zero KB"},           {1, "1 byte"},        {999, "999 bytes"},   {1000, "1 KB"},
        {1499, "1 KB"},           {1500, "2 KB"},       {999'499, "999 KB"},  {999'500, "1 MB"},
        {1'000'000, "1 MB"},      {1'550'000, "1.6 MB"}, {2'040'000'000, "2.04 GB"}, {3'000'000'000'000, "3 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        // The byte count is streamed so that a failing row names its input.
        EXPECT_EQ(ByteCountFormatter::fileString(bytes), QString::fromUtf8(text)) << bytes;
    }
}

class UninstallWindows : public test::UninstallWindowTest {
protected:
    void SetUp() override
    {
        UninstallWindowTest::SetUp();
        // Each test gets a fresh controller built on the fixture's environment, so its window and
        // hooks come from the fixture.
        controller = std::make_unique<UninstallWindowController>(environment);
        app = makeApp(QStringLiteral("Editor"), QStringLiteral("com.example.editor"), QStringLiteral("/Applications/Editor.app"));
    }

    void TearDown() override
    {
        // The controller and its windows go first, while the fixture environment they call into
        // still exists.
        controller.reset();
        UninstallWindowTest::TearDown();
    }

    // Opens the window for `app` with `result` as the scan's answer, and lets the scan finish.
    UninstallContentView* open(const QList<AppUninstallItem>& result)
    {
        scanResult = result;
        controller->show(app, QImage());
        // Draining the main queue lets show post its scan, which runScans then answers with
        // scanResult.
        test::drainMainQueue();
        runScans();
        return controller->contentView();
    }

    QList<AppUninstallItem> fiveItems()
    {
        // Sizes differ per item so totals can be checked, and the cache named "x 10" comes before
        // "x 2" so the natural sort has something to reorder.
        return {item("/Applications/Editor.app", Kind::application, Category::application, 50'000'000),
                item("/home/al/Library/Caches/editor x 10", Kind::folder, Category::cache, 2'000),
                item("/home/al/Library/Caches/editor x 2", Kind::folder, Category::cache, 3'000),
                item("/home/al/Library/Logs/editor.log", Kind::file, Category::log, 4'000),
                item("/home/al/Library/Preferences/com.example.editor.plist", Kind::file, Category::preference, 5'000)};
    }

    static QStringList headerTitles(const UninstallContentView& view)
    {
        QStringList titles;
        for (UninstallCategoryHeaderView* header : view.headerViews()) {
            titles.append(header->titleLabel()->text());
        }
        return titles;
    }

    std::unique_ptr<UninstallWindowController> controller;
    LaunchpadAppPtr app;
};

TEST_F(UninstallWindows, ScanFillsTheListByCategoryRankWithEverythingSelected)
{
    scanResult = fiveItems();
    scanResult.append(item("/home/al/Library/Saved Application State/com.example.editor.savedState", Kind::folder,
                           Category::savedState));
    scanResult.append(item("/home/al/Library/WebKit/com.example.editor", Kind::folder, Category::webKit));
    controller->show(app, QImage());
    UninstallContentView* view = controller->contentView();
    ASSERT_TRUE(view);
    // Until the scan answers, Cancel and Remove are disabled and the loading indicator shows.
    EXPECT_TRUE(view->isScanning());
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_FALSE(view->removeButton()->isEnabled());
    EXPECT_TRUE(view->loadingIndicator()->isVisibleTo(view));

    runScans();
    EXPECT_FALSE(view->isScanning());
    EXPECT_FALSE(view->loadingIndicator()->isVisibleTo(view));
    // Every scanned item starts selected.
    EXPECT_EQ(view->selectedItemIDs().size(), 7);
    // Headers follow the category rank, not the scan's order: Logs was scanned fourth but comes
    // last.
    EXPECT_EQ(headerTitles(*view),
              (QStringList{"Application Files", "Caches", "Preferences", "Saved State", "WebKit Data", "Logs"}));
    // Within a category, the file manager's order: "x 2" before "x 10".
    EXPECT_EQ(view->rowViews()[1]->item().name, QStringLiteral("editor x 2"));
    EXPECT_EQ(view->rowViews()[2]->item().name, QStringLiteral("editor x 10"));
    EXPECT_TRUE(view->removeButton()->isEnabled());
    EXPECT_EQ(view->allCheckbox()->checkState(), Qt::Checked);
    // 50,000,000 + 2,000 + 3,000 + 4,000 + 5,000 + 1,000 + 1,000 bytes.
    EXPECT_EQ(view->selectedTotalSize(), 50'016'000);
    // 50,016,000 bytes round to 50 MB in the file-style count.
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("50 MB"));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Editor"));

    StandardWindow* window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), WindowIdentifier::uninstall);
    EXPECT_EQ(window->size(), QSize(560, 400));
    EXPECT_EQ(window->minimumSize(), QSize(480, 360));
    test::saveGrab(*window, QStringLiteral("uninstall-window"));
}

// Every item starts ticked, so none may lie out of sight: a list taller than the window shows a
// scroll bar and scrolls to its last row; a short one shows none.
TEST_F(UninstallWindows, AListTallerThanTheWindowScrollsToItsLastRow)
{
    // Thirteen rows, the application followed by alternating preferences and caches, are more than
    // a 560 by 400 window can show.
    QList<AppUninstallItem> result = {item("/Applications/Editor.app", Kind::application, Category::application)};
    for (int index = 1; index <= 12; ++index) {
        result.append(item(QStringLiteral("/home/al/.config/editor-%1").arg(index), Kind::folder,
                           index % 2 ? Category::preference : Category::cache));
    }
    UninstallContentView* view = open(result);
    ASSERT_TRUE(view);
    StandardWindow* window = controller->window();
    window->show();
    test::drainMainQueue();
    EXPECT_EQ(window->size(), QSize(560, 400));
    QScrollBar* bar = view->scrollView()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    test::saveGrab(*window, QStringLiteral("uninstall-window-long-list"));

    AppUninstallItemRowView* last = view->rowViews().last();
    QWidget* viewport = view->scrollView()->viewport();
    // True only when the whole last row, mapped into viewport coordinates, lies inside the
    // viewport.
    const auto lastRowShows = [&] {
        const QRect shown(last->mapTo(viewport, QPoint(0, 0)), last->size());
        return viewport->rect().contains(shown);
    };
    // The list opens at the top; scrolling to the maximum brings the last row fully into view.
    EXPECT_FALSE(lastRowShows());
    bar->setValue(bar->maximum());
    EXPECT_TRUE(lastRowShows());

    // Reopening with two items replaces the list, and the short list shows no scroll bar.
    open(fiveItems().mid(0, 2));
    test::drainMainQueue();
    EXPECT_FALSE(controller->contentView()->scrollView()->verticalScrollBar()->isVisible());
}

// "Move to Trash" and the sheets that may follow it leave the list where it stood: the
// application's own group stays in sight, and so does any place the user scrolled to.
TEST_F(UninstallWindows, TheListKeepsItsPlaceOnMoveToTrashAndAfterEachSheet)
{
    QList<AppUninstallItem> result = {item("/Applications/Editor.app", Kind::application, Category::application)};
    for (int index = 1; index <= 12; ++index) {
        result.append(item(QStringLiteral("/home/al/.config/editor-%1").arg(index), Kind::folder,
                           index % 2 ? Category::preference : Category::cache));
    }
    UninstallContentView* view = open(result);
    StandardWindow* window = controller->window();
    window->show();
    test::drainMainQueue();
    QScrollBar* bar = view->scrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Dismisses whatever sheet is up: the reject button if there is one, otherwise the first
    // button. Posted deletions are then flushed so the sheet is gone before the next check.
    const auto cancelSheet = [&] {
        QMessageBox* sheet = view->currentSheet();
        ASSERT_TRUE(sheet);
        // "Cancel" on the "Is Running" sheet, the one button of a failure sheet.
        QAbstractButton* dismiss = sheet->buttons().constFirst();
        for (QAbstractButton* button : sheet->buttons()) {
            if (sheet->buttonRole(button) == QMessageBox::RejectRole) {
                dismiss = button;
            }
        }
        dismiss->click();
        test::drainMainQueue();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // At the top, with the application's group in sight: "Is Running", then Cancel.
    running.applications = {{42, "com.example.editor", "/Applications/Editor.app"}};
    // Two starting places, the top and a scrolled position; neither the click nor Cancel may move
    // the bar.
    for (const int place : {0, 40}) {
        SCOPED_TRACE(place);
        bar->setValue(place);
        QTest::mouseClick(view->removeButton(), Qt::LeftButton);
        test::drainMainQueue();
        EXPECT_EQ(bar->value(), place) << "on Move to Trash";
        cancelSheet();
        EXPECT_EQ(bar->value(), place) << "after Cancel on the Is Running sheet";
    }

    // A failure sheet: the failed item is kept and the list stays at the top.
    running.applications.clear();
    // The application bundle now fails, so the removal ends with a failure sheet.
    failingNames = {QStringLiteral("Editor.app")};
    bar->setValue(0);
    QTest::mouseClick(view->removeButton(), Qt::LeftButton);
    EXPECT_EQ(bar->value(), 0);
    runRemovals();
    cancelSheet();
    EXPECT_EQ(bar->value(), 0) << "after the failure sheet";
    // The first header, the application's group, must lie wholly inside the viewport.
    const QRect first(view->headerViews().first()->mapTo(view->scrollView()->viewport(), QPoint(0, 0)),
                      view->headerViews().first()->size());
    EXPECT_TRUE(view->scrollView()->viewport()->rect().contains(first)) << "the application's group is in sight";
}

// A name longer than the header wraps onto more lines and is read whole there; one longer than
// the lines hold ends in an ellipsis inside the header, and the whole title is the tool tip (a
// title is the start of the name that fits in 256 units, cut between whole characters; the
// longer names here have 287 and 261 units, the last with an emoji across the limit).
TEST_F(UninstallWindows, ALongTitleWrapsAndOnlyOneTooLongForItsLinesIsElided)
{
    const QString longName = QStringLiteral("An Application With A Name Far Too Long For Any Uninstall Window Header");
    const QString tooLong = longName + QStringLiteral(" ") + longName + QStringLiteral(" ") + longName
                            + QStringLiteral(" ") + longName;
    // The first maxTitleLength - 2 units, then a one-unit letter and a two-unit emoji; the limit
    // falls between the emoji's two halves, so the title must end before it.
    const QString emojiAcrossTheLimit =
        tooLong.left(maxTitleLength - 2) + QString::fromUcs4(U"\u0915\U0001F600") + QStringLiteral(" Pro");
    for (const QString& name : {longName, tooLong, emojiAcrossTheLimit}) {
        app = makeApp(name, QStringLiteral("com.example.long"), QStringLiteral("/Applications/Long.app"));
        UninstallContentView* view = open(fiveItems().mid(1));
        controller->window()->show();
        test::drainMainQueue();
        QCoreApplication::processEvents();
        ElidedLabel* title = view->titleLabel();
        // boundedTitle gives the expected title for a name; the label must hold exactly that, and
        // it must be a prefix of the name.
        const QString whole = boundedTitle(name);
        EXPECT_EQ(title->text(), whole);
        EXPECT_TRUE(name.startsWith(whole));
        // Neither the stored text nor the shown text may contain half of a surrogate pair.
        EXPECT_FALSE(test::holdsHalfAPair(title->text()) || test::holdsHalfAPair(title->shownText()));
        const QStringList lines = title->shownLines();
        // All three names are wider than the header, so each one wraps, into at most
        // titleLineCount lines.
        EXPECT_GT(lines.size(), 1) << "wider than the header";
        EXPECT_LE(lines.size(), UninstallContentView::titleLineCount);
        for (const QString& line : lines) {
            // Each wrapped line, trimmed of the spaces at its break, fits the label's width.
            EXPECT_LE(title->fontMetrics().horizontalAdvance(line.trimmed()), title->width()) << line.toStdString();
        }
        EXPECT_GE(title->height(), int(lines.size()) * title->fontMetrics().lineSpacing()) << "room for every line";
        // The label ends at least 20 pixels inside the view's right edge.
        EXPECT_LE(title->mapTo(view, QPoint(title->width(), 0)).x(), view->width() - 20) << "inside the header's margin";
        const QRect titleInView(title->mapTo(view, QPoint(0, 0)), title->size());
        const QRect sizeInView(view->sizeLabel()->mapTo(view, QPoint(0, 0)), view->sizeLabel()->size());
        EXPECT_FALSE(titleInView.intersects(sizeInView)) << "the size stays below the name";
        // The shortest name fits its lines, so it shows whole with no tool tip. The others fill
        // every line and end in an ellipsis whose preceding text begins the title, with the whole
        // title as the tool tip.
        if (name == longName) {
            EXPECT_EQ(title->shownText(), name) << "read whole";
            EXPECT_TRUE(title->toolTip().isEmpty());
            test::saveGrab(*controller->window(), QStringLiteral("uninstall-long-title"));
        } else {
            const QString shown = title->shownText();
            EXPECT_EQ(lines.size(), UninstallContentView::titleLineCount);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
            EXPECT_EQ(title->toolTip(), whole);
            test::saveGrab(*controller->window(), QStringLiteral("uninstall-too-long-title"));
        }
    }
}

// A related entry that is a symbolic link is labelled as a link, with where it points, and not
// as a file of the link's own size; a plain file beside it shows its size.
TEST_F(UninstallWindows, ARelatedLinkIsLabelledAsALink)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("editor-data"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString link = folder.filePath(QStringLiteral("editor-link"));
    // A real link on disk is needed because the row asks the file system; the item claims
    // Kind::file and 23 bytes, and the row must show neither.
    ASSERT_TRUE(QFile::link(target, link));
    const QString plain = folder.filePath(QStringLiteral("editor.conf"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    UninstallContentView* view = open({item(link, Kind::file, Category::preference, 23),
                                       item(plain, Kind::file, Category::preference, 1)});
    ASSERT_EQ(view->rowViews().size(), 2);
    // Rows are found by name, since both sit in one category and their order is not what this test
    // checks.
    AppUninstallItemRowView* linkRow = view->rowViews()[0]->item().name == QStringLiteral("editor-link")
        ? view->rowViews()[0]
        : view->rowViews()[1];
    AppUninstallItemRowView* plainRow = linkRow == view->rowViews()[0] ? view->rowViews()[1] : view->rowViews()[0];
    EXPECT_TRUE(linkRow->isLink());
    EXPECT_EQ(linkRow->sizeLabel()->text(), QStringLiteral("Link"));
    EXPECT_EQ(linkRow->sizeLabel()->toolTip(), QStringLiteral("Link to ") + target);
    EXPECT_FALSE(plainRow->isLink());
    EXPECT_EQ(plainRow->sizeLabel()->text(), QStringLiteral("1 byte"));
    controller->window()->show();
    test::drainMainQueue();
    test::saveGrab(*controller->window(), QStringLiteral("uninstall-link"));
}

TEST_F(UninstallWindows, CategoryHeaderCyclesSomeAllNone)
{
    QList<AppUninstallItem> items = fiveItems();
    items.append(item("/home/al/Library/Caches/editor-extra", Kind::folder, Category::cache, 7'000));
    UninstallContentView* view = open(items);
    // The three caches, at indices 1, 2 and 5 of the scanned list.
    const QList<AppUninstallItem> caches = {items[1], items[2], items[5]};
    view->setItemSelected(items[1].id, false);
    view->setItemSelected(items[2].id, false);
    ASSERT_EQ(headerTitles(*view)[1], QStringLiteral("Caches"));
    // With one cache of three selected, the header shows partial, while the all box shows
    // unchecked rather than partial.
    EXPECT_EQ(view->headerViews()[1]->selectCheckbox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(view->allCheckbox()->checkState(), Qt::Unchecked);

    // Clicks on a partial header select the whole category, then clear it, then select it again.
    view->headerViews()[1]->selectCheckbox()->click();
    EXPECT_EQ(view->headerViews()[1]->selectCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(view->selectionState(caches), Qt::Checked);
    view->headerViews()[1]->selectCheckbox()->click();
    EXPECT_EQ(view->headerViews()[1]->selectCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(view->selectionState(caches), Qt::Unchecked);
    view->headerViews()[1]->selectCheckbox()->click();
    EXPECT_EQ(view->selectionState(caches), Qt::Checked);
    // Flushes deferred deletions before the fixture tears down.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(UninstallWindows, CollapsingKeepsTheSelectionAndDeselectingAllDisablesTheButton)
{
    UninstallContentView* view = open(fiveItems());
    const qint64 total = view->selectedTotalSize();
    // Collapsing the Caches group hides its rows but changes neither the selection nor the total.
    view->headerViews()[1]->toggleButton()->click();
    EXPECT_TRUE(view->collapsedCategories().contains(Category::cache));
    EXPECT_FALSE(view->categoryStacks()[1]->isVisibleTo(view));
    EXPECT_EQ(view->headerViews()[1]->toggleButton()->arrowType(), Qt::RightArrow);
    EXPECT_EQ(view->selectedTotalSize(), total);

    // The all box clears every item, which disables Remove and drops the size to Zero KB; a second
    // click selects all five again.
    view->allCheckbox()->click();
    EXPECT_TRUE(view->selectedItemIDs().isEmpty());
    EXPECT_FALSE(view->removeButton()->isEnabled());
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("Zero KB"));
    view->allCheckbox()->click();
    EXPECT_EQ(view->selectedItemIDs().size(), 5); // hidden rows included
    EXPECT_TRUE(view->removeButton()->isEnabled());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(UninstallWindows, AliasNoticeOnlyForALoneAliasItem)
{
    // A single alias-file item gets the notice; with another item beside it there is none.
    UninstallContentView* view = open({item("/Applications/Editor Link.app", Kind::file, Category::aliasFile)});
    ASSERT_TRUE(view->aliasNotice());
    test::saveGrab(*controller->window(), QStringLiteral("uninstall-alias"));
    controller->window()->close();
    test::drainMainQueue();
    view = open({item("/Applications/Editor Link.app", Kind::file, Category::aliasFile),
                 item("/x/Caches/editor", Kind::folder, Category::cache)});
    EXPECT_FALSE(view->aliasNotice());
}

TEST_F(UninstallWindows, LateScanResultAfterCloseIsDropped)
{
    scanResult = fiveItems();
    controller->show(app, QImage());
    test::drainMainQueue();
    QPointer<UninstallContentView> view = controller->contentView();
    ASSERT_TRUE(view);
    // The scan is held in pendingScans and not answered yet.
    ASSERT_EQ(pendingScans.size(), 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape closes the window, and the controller lets go of both the window and the view at
    // once.
    QApplication::sendEvent(controller->window(), &escape);
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(controller->contentView());
    // The closed view lives on until the event loop deletes it; the result reaching it then
    // must fill nothing. (Only the result is delivered here, not the deferred deletion.)
    ASSERT_TRUE(view);
    // The held scans are copied out and the list cleared first, so they run here by hand and not
    // again in a later runScans.
    const auto scans = pendingScans;
    pendingScans.clear();
    for (const auto& scan : scans) {
        scan();
    }
    // The result is delivered as a queued call, which this sends; the closed view receives it but
    // adds no items or rows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isClosed());
    EXPECT_TRUE(view->items().isEmpty());
    EXPECT_TRUE(view->rowViews().isEmpty());

    // A result that arrives after the view is gone is dropped too.
    controller->show(app, QImage());
    test::drainMainQueue();
    view = controller->contentView();
    ASSERT_TRUE(view);
    QApplication::sendEvent(controller->window(), &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    // This view was deleted before its scan answered, so the result must go nowhere.
    runScans();
}

TEST_F(UninstallWindows, SecondShowReplacesTheContentAtTheDefaultSize)
{
    open(fiveItems());
    StandardWindow* window = controller->window();
    // Resized by hand, so that the second show's return to the default size can be seen.
    window->resize(700, 500);
    const LaunchpadAppPtr other = makeApp(QStringLiteral("Viewer"), QStringLiteral("com.example.viewer"), "/Applications/Viewer.app");
    scanResult = {item("/Applications/Viewer.app", Kind::application, Category::application)};
    // Showing another app reuses the same window, back at 560 by 400, and the new scan replaces
    // the title and the items.
    controller->show(other, QImage());
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(window->size(), QSize(560, 400));
    runScans();
    EXPECT_EQ(controller->contentView()->titleLabel()->text(), QStringLiteral("Viewer"));
    EXPECT_EQ(controller->contentView()->items().size(), 1);
}

// The failure alert sends the user to the desktop's file manager, and counts in English.
TEST_F(UninstallWindows, TheFailureAlertNamesTheFileManagerAndCountsOneInTheSingular)
{
    // One failure reads in the singular with "it", two in the plural with "them".
    const struct {
        QStringList failing;
        const char* text;
    } cases[] = {
        {{QStringLiteral("editor.log")},
         "1 item could not be removed. Please try again or remove it manually in the file manager."},
        {{QStringLiteral("editor.log"), QStringLiteral("com.example.editor.plist")},
         "2 items could not be removed. Please try again or remove them manually in the file manager."},
    };
    for (const auto& c : cases) {
        UninstallContentView* view = open(fiveItems());
        failingNames = c.failing;
        view->removeButton()->click();
        runRemovals();
        ASSERT_TRUE(view->currentSheet()) << c.text;
        EXPECT_EQ(view->currentSheet()->informativeText().toStdString(), c.text);
        EXPECT_EQ(test::foreignWordsIn(test::visibleTexts(*view->currentSheet())), QStringList());
        // done closes the sheet so the next case starts with none.
        view->currentSheet()->done(QMessageBox::Cancel);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UninstallWindows, TwoOfFiveFailKeepTheFailedItemsSelectedAndLogOneEntry)
{
    QList<AppUninstallItem> items = fiveItems();
    // A sixth item, deselected below, shows that unchosen items are neither removed nor counted.
    items.append(item("/home/al/Library/Caches/unchosen", Kind::folder, Category::cache));
    UninstallContentView* view = open(items);
    view->setItemSelected(items[5].id, false);
    view->headerViews()[1]->toggleButton()->click(); // collapsed categories open again after a failure
    failingNames = {QStringLiteral("editor.log"), QStringLiteral("com.example.editor.plist")};

    view->removeButton()->click();
    EXPECT_EQ(view->removeButton()->text(), QStringLiteral("Removing..."));
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    runRemovals();
    // Exactly one removal ran, holding the five selected items.
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].size(), 5);

    QStringList names;
    for (const AppUninstallItem& kept : view->items()) {
        names.append(kept.name);
    }
    // After the failure, the list keeps the two failed items and the unchosen one, with only the
    // failed ones selected, and the collapsed group is opened again.
    EXPECT_EQ(names, (QStringList{"editor.log", "com.example.editor.plist", "unchosen"}));
    EXPECT_EQ(view->selectedItemIDs(), (QSet<QUuid>{items[3].id, items[4].id}));
    EXPECT_TRUE(view->collapsedCategories().isEmpty());
    EXPECT_EQ(view->removeButton()->text(), QStringLiteral("Remove"));
    EXPECT_TRUE(view->removeButton()->isEnabled());

    // The failure is logged once, as a three-line entry: a summary with the counts, then one line
    // for each failure, numbered from #1.
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_EQ(logLines[0].first, LogLevel::error);
    const QStringList lines = logLines[0].second.split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Uninstall failed app=Editor bundleId=com.example.editor selectedCount=5 failureCount=2"));
    // Failed items here carry EACCES as their POSIX code.
    EXPECT_EQ(lines[1], "#1 name=editor.log category=log kind=file path=/home/al/Library/Logs/editor.log "
                        "domain=NSPOSIXErrorDomain code=13 description=" + QString::fromLocal8Bit(std::strerror(EACCES))
                            + " filePath=/home/al/Library/Logs/editor.log url=nil");
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("#2 name=com.example.editor.plist category=preference kind=file")));

    ASSERT_TRUE(view->currentSheet());
    EXPECT_EQ(view->currentSheet()->text(), QStringLiteral("Uninstall Failed"));
    EXPECT_EQ(view->currentSheet()->informativeText(),
              QStringLiteral("2 items could not be removed. Please try again or remove them manually in the file manager."));
    test::saveGrab(*controller->window(), QStringLiteral("uninstall-failed"));
    // A failure plays no sound and posts no rescan.
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(scanAppPosts, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(UninstallWindows, SuccessPlaysTheSoundClosesAndAsksForARescan)
{
    UninstallContentView* view = open(fiveItems());
    view->removeButton()->click();
    runRemovals();
    // A full success plays the sound once, posts one rescan and closes the window without logging.
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(scanAppPosts, 1);
    EXPECT_FALSE(controller->window());
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(UninstallWindows, ClosingDuringTheRemovalStillRescansOrLogs)
{
    UninstallContentView* view = open(fiveItems());
    failingNames = {QStringLiteral("editor.log")};
    view->removeButton()->click();
    // The window is closed and deleted while the removal is still pending; its failure must still
    // be logged.
    controller->window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runRemovals();
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].second.startsWith(QStringLiteral("Uninstall failed app=Editor")));
}

TEST_F(UninstallWindows, RunningInstancesTable)
{
    UninstallContentView* view = open({});
    using App = platform::RunningApplication;
    struct Case {
        const char* name;
        QList<App> running;
        QList<pid_t> expected;
    };
    // A match on id at the app's own place hides matches elsewhere. With none there, an id match
    // elsewhere counts, and a process with no id matches on place alone. Pid 0 is skipped, and a
    // repeated pid is counted once.
    const Case cases[] = {
        {"same id, same place", {{10, "com.example.editor", "/Applications/Editor.app"}, {11, "com.example.editor", "/Other/Editor.app"}}, {10}},
        {"same id elsewhere", {{11, "com.example.editor", "/Other/Editor.app"}, {12, "com.other", "/Applications/Other.app"}}, {11}},
        {"no id, same place", {{13, "", "/Applications/Editor.app"}}, {13}},
        {"twice and pid 0", {{0, "com.example.editor", "/Applications/Editor.app"}, {14, "com.example.editor", "/Applications/Editor.app"},
                             {14, "com.example.editor", "/Applications/Editor.app"}}, {14}},
        {"nothing", {{15, "com.other", "/Applications/Other.app"}}, {}},
    };
    for (const Case& c : cases) {
        running.applications = c.running;
        QList<pid_t> found;
        for (const App& instance : view->runningInstances()) {
            found.append(instance.processIdentifier);
        }
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_F(UninstallWindows, RunningApplicationAsksAndCancelLeavesEverything)
{
    running.applications = {{42, "com.example.editor", "/Applications/Editor.app"}};
    UninstallContentView* view = open(fiveItems());
    // A running application turns Remove into a question; the button already reads Removing...
    // while the sheet is up.
    view->removeButton()->click();
    ASSERT_TRUE(view->currentSheet());
    EXPECT_EQ(view->currentSheet()->text(), QStringLiteral("Editor Is Running"));
    EXPECT_EQ(view->removeButton()->text(), QStringLiteral("Removing..."));
    test::saveGrab(*controller->window(), QStringLiteral("uninstall-running"));

    // Escape goes to the sheet, not to the window.
    controller->window()->cancelOperation();
    // The window stays open because the sheet took the cancel.
    EXPECT_TRUE(controller->window());

    QMessageBox* sheet = view->currentSheet();
    for (QAbstractButton* button : sheet->buttons()) {
        if (button->text() == QStringLiteral("Cancel")) {
            button->click();
        }
    }
    // Cancel dismisses the sheet and restores Remove with all five items; no removal is queued and
    // nothing is terminated.
    EXPECT_FALSE(view->currentSheet());
    EXPECT_EQ(view->removeButton()->text(), QStringLiteral("Remove"));
    EXPECT_TRUE(view->removeButton()->isEnabled());
    EXPECT_EQ(view->items().size(), 5);
    EXPECT_TRUE(pendingRemovals.isEmpty());
    EXPECT_TRUE(running.terminated.isEmpty());
}

TEST_F(UninstallWindows, OnlyCachesOfARunningApplicationAreRemovedWithoutAsking)
{
    running.applications = {{42, "com.example.editor", "/Applications/Editor.app"}};
    const QList<AppUninstallItem> items = fiveItems();
    UninstallContentView* view = open(items);
    // With the application and preference categories cleared, only the caches and the log stay
    // selected, and the removal goes ahead without the running sheet.
    view->setCategorySelected(Category::application, false);
    view->setCategorySelected(Category::preference, false);
    view->removeButton()->click();
    EXPECT_FALSE(view->currentSheet());
    ASSERT_EQ(pendingRemovals.size(), 1);
}

TEST_F(UninstallWindows, ForceQuitWaitsOnTheClockThenRemoves)
{
    running.applications = {{42, "com.example.editor", "/Applications/Editor.app"}};
    UninstallContentView* view = open(fiveItems());
    view->removeButton()->click();
    QMessageBox* sheet = view->currentSheet();
    ASSERT_TRUE(sheet);
    // Clicks Force Quit, whichever end of the button list it sits at.
    sheet->buttons().constFirst()->text() == QStringLiteral("Force Quit") ? sheet->buttons().constFirst()->click()
                                                                         : sheet->buttons().constLast()->click();
    // Force Quit terminates the matching process at once, then checks for its end as the manual
    // clock moves.
    EXPECT_EQ(running.terminated, QList<pid_t>{42});
    test::drainMainQueue(); // the first check: still running
    test::advance(0.2);
    // After 0.2 s the process still runs, and nothing has been removed.
    EXPECT_TRUE(pendingRemovals.isEmpty());
    running.ended = {42};
    test::advance(0.2);
    // Once the process reports that it ended, the next 0.2 s step queues the removal, and its
    // success posts the rescan.
    EXPECT_EQ(pendingRemovals.size(), 1);
    runRemovals();
    EXPECT_EQ(scanAppPosts, 1);
}

TEST_F(UninstallWindows, ForceQuitThatOutlastsTheWaitAsksAgain)
{
    running.applications = {{42, "com.example.editor", "/Applications/Editor.app"}};
    UninstallContentView* view = open(fiveItems());
    view->removeButton()->click();
    for (QAbstractButton* button : view->currentSheet()->buttons()) {
        if (button->text() == QStringLiteral("Force Quit")) {
            button->click();
            break;
        }
    }
    EXPECT_FALSE(view->currentSheet());
    test::drainMainQueue();
    // Forty-one steps of 0.2 s, 8.2 s in all, outlast the wait: no removal is queued, and the
    // running sheet comes back with Remove and Cancel usable again.
    for (int step = 0; step < 41; ++step) {
        test::advance(0.2);
    }
    EXPECT_TRUE(pendingRemovals.isEmpty());
    ASSERT_TRUE(view->currentSheet());
    EXPECT_EQ(view->removeButton()->text(), QStringLiteral("Remove"));
    EXPECT_TRUE(view->cancelButton()->isEnabled());
}

TEST_F(UninstallWindows, FailureLineWithoutDetailsSaysNil)
{
    // An empty path in the error gives filePath=nil, and the URL is nil too; the underlying
    // domain, code and description follow at the end.
    AppUninstallFailure failure{item("/x/a", Kind::file, Category::unknown), UninstallError::posix(EBUSY, QString())};
    failure.error.underlying = UninstallError::Underlying{QStringLiteral("NSOSStatusErrorDomain"), -5000, QStringLiteral("denied")};
    EXPECT_EQ(UninstallContentView::describeFailure(0, failure),
              "#1 name=a category=unknown kind=file path=/x/a domain=NSPOSIXErrorDomain code=16 description="
                  + QString::fromLocal8Bit(std::strerror(EBUSY))
                  + " filePath=nil url=nil underlyingDomain=NSOSStatusErrorDomain underlyingCode=-5000 "
                    "underlyingDescription=denied");
    EXPECT_TRUE(AppUninstallManager::isPermissionError(failure.error));
}

// ---- the permissions prompt ----

TEST_F(UninstallWindows, PermissionsPromptRaisesTheOverlayAndItsButtonsWork)
{
    PermissionsWindowController permissions(environment);
    permissions.show();
    test::drainMainQueue();
    ASSERT_TRUE(permissions.window());
    EXPECT_EQ(permissions.window()->objectName(), WindowIdentifier::permissions);
    EXPECT_EQ(permissions.window()->size(), QSize(490, 300));
    // Showing the prompt raises the overlay once; overlay records each change.
    EXPECT_EQ(overlay, QList<bool>{true});
    SystemPermissionsView* view = permissions.contentView();
    ASSERT_TRUE(view);
    // Step labels are rich text, with the button's name and the app's name in bold.
    EXPECT_EQ(view->stepOneLabel()->text(), QStringLiteral("1. Click <b>Grant Permission</b>"));
    EXPECT_EQ(view->stepTwoLabel()->text(), QStringLiteral("2. Find and enable <b>Ambrix</b>"));
    EXPECT_EQ(test::foreignWordsIn(test::visibleTexts(*permissions.window())), QStringList());
    test::saveGrab(*permissions.window(), QStringLiteral("permissions-window"));

    // Grant Permission opens the settings address and leaves the prompt open.
    view->authorizeButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), QString::fromLatin1(SystemPermissionsView::fullDiskAccessSettingsAddress));
    EXPECT_TRUE(permissions.window());

    // Cancel closes the prompt and lowers the overlay.
    view->cancelButton()->click();
    EXPECT_FALSE(permissions.window());
    EXPECT_EQ(overlay, (QList<bool>{true, false}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(UninstallWindows, PermissionsPromptNamesTheUnlistableFolderAndShowsIt)
{
    QString unlistable = QStringLiteral("/home/al/.config");
    // When the environment names a folder that cannot be listed, the prompt switches to
    // folder-access wording, and its button shows that folder.
    environment.unlistableFolder = [&] { return unlistable; };
    QStringList shown;
    environment.showInFileManager = [&](const QString& path) { shown.append(path); };
    PermissionsWindowController permissions(environment);
    permissions.show();
    test::drainMainQueue();
    SystemPermissionsView* view = permissions.contentView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Folder Access"));
    EXPECT_TRUE(view->reasonLabel()->text().startsWith(QStringLiteral("Ambrix cannot list the folder /home/al/.config, ")))
        << view->reasonLabel()->text().toStdString();
    EXPECT_EQ(view->authorizeButton()->text(), QStringLiteral("Show Folder"));
    EXPECT_EQ(view->stepOneLabel()->text(), QStringLiteral("1. Click <b>Show Folder</b>"));
    EXPECT_EQ(test::foreignWordsIn(test::visibleTexts(*permissions.window())), QStringList());
    test::saveGrab(*permissions.window(), QStringLiteral("permissions-window-folder"));

    view->authorizeButton()->click();
    EXPECT_EQ(shown, QStringList{"/home/al/.config"});
    EXPECT_TRUE(opened.isEmpty()); // no settings address that nothing here would handle
    EXPECT_TRUE(permissions.window());

    // Shown again while open: probed afresh.
    unlistable = QStringLiteral("/home/al/.cache");
    permissions.show();
    view->authorizeButton()->click();
    EXPECT_EQ(shown, (QStringList{"/home/al/.config", "/home/al/.cache"}));
    view->cancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PermissionsText, BoldPartOnlyWhenFound)
{
    // The bold part is not in the text, so no bold is added, and the text's own angle brackets are
    // escaped as HTML.
    EXPECT_EQ(SystemPermissionsView::stepText(QStringLiteral("1. Klicken <Sie>"), QStringLiteral("Grant Permission")),
              QStringLiteral("1. Klicken &lt;Sie&gt;"));
}

} // namespace
} // namespace ambrix
