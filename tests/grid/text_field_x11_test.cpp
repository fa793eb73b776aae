// The title editor against the clipboards of a real X server: the primary selection that a middle
// click pastes exists only there.
#include "TitleEditorFixture.h"

#include "catalog/ShownTitle.h"
#include "controls/LaunchpadTextField.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace ambrix;
using test::compose;
using test::fromUcs4;
using test::TitleEditorTest;

// Text put in past the limit, however it comes, is cut as one edit: Ctrl+Z gives the title back as
// it was, with what was typed just before the paste (a paste is an edit of its own).
TEST_F(TitleEditorTest, OneUndoTakesBackAnInsertionCutAtTheLimit)
{
    // Nine UTF-16 units, so a paste beside it has maxTitleLength - 9 units left.
    const QString title = QStringLiteral("Utilities");
    // One emoji outside the BMP takes two UTF-16 units, a surrogate pair.
    const QString smile = fromUcs4(U"\U0001F600");
    // Thirteen units over and over: an emoji, a letter and its mark, an ideograph, a joined emoji.
    const QString mixed =
        QStringLiteral("Ab ") + (smile + fromUcs4(U"e\u0301\u4E2D\U0001F468\u200D\U0001F469\u200D\U0001F467")).repeated(22);
    // keptOver and keptBeside are how many leading units of added must survive the cut. The emoji
    // row shows the cut keeps only whole pairs: over the title the whole limit holds, so the limit
    // is even, and beside the 9-unit title the odd remainder drops one unit.
    const struct Row {
        const char* name;
        QString added;
        qsizetype keptOver;   // units kept of it over the selected title
        qsizetype keptBeside; // units kept of it before or after the title
    } rows[] = {
        {"letters", QStringLiteral("a").repeated(300), maxTitleLength, maxTitleLength - title.size()},
        {"emoji", smile.repeated(130), maxTitleLength, maxTitleLength - title.size() - 1},
        {"mixed text", mixed, maxTitleLength - 1, maxTitleLength - title.size() - 5},
    };
    // Each Way is a separate path text can enter the field by, and each Where is the caret or
    // selection it lands on.
    enum class Way { ctrlV, shiftInsert, menu, drop, middleClick, commit };
    enum class Where { over, before, after, afterTyping };
    const struct {
        Way way;
        Where where;
        const char* name;
    } ways[] = {
        {Way::ctrlV, Where::over, "Ctrl+V over the title"},
        {Way::ctrlV, Where::after, "Ctrl+V after it"},
        {Way::shiftInsert, Where::after, "Shift+Insert after it"},
        {Way::menu, Where::over, "the menu's Paste over it"},
        {Way::drop, Where::before, "a drop before it"},
        {Way::middleClick, Where::after, "a middle click after it"},
        {Way::commit, Where::over, "an input method's commit over it"},
        {Way::commit, Where::after, "an input method's commit after it"},
        {Way::ctrlV, Where::afterTyping, "Ctrl+V after typing"},
        {Way::menu, Where::afterTyping, "the menu's Paste after typing"},
        {Way::middleClick, Where::afterTyping, "a middle click after typing"},
    };
    LaunchpadTextField* field = editor->titleField();
    for (const Row& row : rows) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << row.name << ", " << way.name);
            // Cleared for each case so that the check after Return sees only this case's single
            // finish.
            finished.clear();
            // Where::over expects the paste to replace the whole title, which relies on
            // beginEditing leaving the title selected.
            field->setText(title);
            editor->beginEditing();
            if (way.where == Where::after || way.where == Where::afterTyping) {
                // End moves the caret past the title and drops the selection, so the insertion
                // goes after the title.
                QTest::keyClick(field, Qt::Key_End);
            }
            // What one undo must bring back: the typed "xy" stays, because the paste is an undo
            // step of its own.
            const QString before = way.where == Where::afterTyping ? title + QStringLiteral("xy") : title;
            if (way.where == Where::afterTyping) {
                QTest::keyClicks(field, QStringLiteral("xy"));
            }
            // Both the clipboard and the X primary selection get the same text, so every way
            // inserts identical input.
            QGuiApplication::clipboard()->setText(row.added);
            QGuiApplication::clipboard()->setText(row.added, QClipboard::Selection);
            // Built before the switch, since a case label cannot jump past these initialized
            // objects; dropped must outlive both drop events.
            QMimeData dropped;
            dropped.setText(row.added);
            // An x of 1 puts the drop before the first character, which is the Where::before case.
            const QPoint start(1, field->height() / 2);
            QDragEnterEvent enter(start, Qt::CopyAction, &dropped, Qt::LeftButton, {});
            QDropEvent drop(start, Qt::CopyAction, &dropped, Qt::LeftButton, {});
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
            switch (way.way) {
            case Way::ctrlV: QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); break;
            case Way::shiftInsert: QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier); break;
            case Way::menu:
                QCoreApplication::sendEvent(field, &menuKey);
                ASSERT_NE(field->findChild<QMenu*>(), nullptr);
                for (QAction* action : field->findChild<QMenu*>()->actions()) {
                    // startsWith, because the action text may carry its shortcut after the name.
                    if (action->text().startsWith(QStringLiteral("&Paste"))) {
                        action->trigger();
                    }
                }
                // Deleted so the next case's findChild cannot pick up this stale menu.
                delete field->findChild<QMenu*>();
                break;
            case Way::drop:
                QCoreApplication::sendEvent(field, &enter);
                QCoreApplication::sendEvent(field, &drop);
                break;
            case Way::middleClick:
                // The last pixel column places the middle-click paste at the end of the text.
                QTest::mouseClick(field, Qt::MiddleButton, {}, QPoint(field->width() - 1, field->height() / 2));
                break;
            case Way::commit: compose(field, QString(), row.added); break;
            }
            if (way.where == Where::afterTyping) {
                // After typing, only the kept prefix and a near-full length are checked, not an
                // exact count.
                EXPECT_TRUE(field->text().startsWith(before) && field->text().size() > maxTitleLength - 4)
                    << field->text().size() << " units";
            } else {
                const QString kept = row.added.left(way.where == Where::over ? row.keptOver : row.keptBeside);
                const QString added =
                    way.where == Where::over ? kept : way.where == Where::before ? kept + title : title + kept;
                EXPECT_TRUE(field->text() == added) << field->text().size() << " units: " << field->text().left(12).toStdString();
            }
            // A single undo has to remove the whole cut insertion.
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(field->text() == before) << "one undo takes the whole insertion back, and only it, not "
                                                 << field->text().size() << " units";
            // Return ends editing, so finished must record exactly one true, and the undone text
            // is what stays.
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(finished, std::vector<bool>{true});
            EXPECT_TRUE(field->text() == before) << "stored: " << field->text().size() << " units";
        }
    }
}
