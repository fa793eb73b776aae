// The title editor against the clipboards of a real X server.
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
using test::fromUcs4;
using test::TitleEditorTest;

// A paste or a drop that the limit cuts short is one edit: Ctrl+Z gives the title back as it was.
TEST_F(TitleEditorTest, OneUndoTakesBackAPasteCutAtTheLimit)
{
    const QString title = QStringLiteral("Utilities");
    const QString smile = fromUcs4(U"\U0001F600");
    // Thirteen units over and over: an emoji, a letter and its mark, an ideograph, a joined emoji.
    const QString mixed =
        QStringLiteral("Ab ") + (smile + fromUcs4(U"e\u0301\u4E2D\U0001F468\u200D\U0001F469\u200D\U0001F467")).repeated(22);
    const struct Row {
        const char* name;
        QString pasted;
        qsizetype keptOver;  // units kept of it over the selected title
        qsizetype keptBeside; // units kept of it before or after the title
    } rows[] = {
        {"letters", QStringLiteral("a").repeated(300), maxTitleLength, maxTitleLength - title.size()},
        {"emoji", smile.repeated(130), maxTitleLength, maxTitleLength - title.size() - 1},
        {"mixed text", mixed, maxTitleLength - 1, maxTitleLength - title.size() - 5},
    };
    enum class Way { ctrlV, ctrlVAfter, shiftInsertAfter, menu, dropBefore };
    LaunchpadTextField* field = editor->titleField();
    for (const Row& row : rows) {
        for (const Way way : {Way::ctrlV, Way::ctrlVAfter, Way::shiftInsertAfter, Way::menu, Way::dropBefore}) {
            const char* names[] = {"Ctrl+V over the title", "Ctrl+V after it", "Shift+Insert after it", "the menu's Paste over it", "a drop before it"};
            SCOPED_TRACE(testing::Message() << row.name << ", " << names[int(way)]);
            const bool over = way == Way::ctrlV || way == Way::menu;
            finished.clear();
            field->setText(title);
            editor->beginEditing();
            if (!over) {
                QTest::keyClick(field, Qt::Key_End);
            }
            QGuiApplication::clipboard()->setText(row.pasted);
            QMimeData dropped;
            dropped.setText(row.pasted);
            const QPoint start(1, field->height() / 2);
            QDragEnterEvent enter(start, Qt::CopyAction, &dropped, Qt::LeftButton, {});
            QDropEvent drop(start, Qt::CopyAction, &dropped, Qt::LeftButton, {});
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
            switch (way) {
            case Way::ctrlV:
            case Way::ctrlVAfter: QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); break;
            case Way::shiftInsertAfter: QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier); break;
            case Way::menu:
                QCoreApplication::sendEvent(field, &menuKey);
                ASSERT_NE(field->findChild<QMenu*>(), nullptr);
                for (QAction* action : field->findChild<QMenu*>()->actions()) {
                    if (action->text().startsWith(QStringLiteral("&Paste"))) {
                        action->trigger();
                    }
                }
                delete field->findChild<QMenu*>();
                break;
            case Way::dropBefore:
                QCoreApplication::sendEvent(field, &enter);
                QCoreApplication::sendEvent(field, &drop);
                break;
            }
            const QString kept = row.pasted.left(over ? row.keptOver : row.keptBeside);
            const QString pasted = over ? kept : way == Way::dropBefore ? kept + title : title + kept;
            EXPECT_TRUE(field->text() == pasted) << field->text().size() << " units: " << field->text().left(12).toStdString();
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(field->text().toStdString(), "Utilities") << "one undo takes the whole paste back";
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(finished, std::vector<bool>{true});
            EXPECT_EQ(field->text().toStdString(), "Utilities") << "stored";
        }
    }
}

