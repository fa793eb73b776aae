// The launcher's text fields: the editing keys against the clipboard, input reports with and
// without composition, the title editor's life from begin to end, its width rule, and the small
// views the grid builds on (overlay, vertical-only scroll view, non-animating text).
#include "catalog/ShownTitle.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "controls/NonAnimatingTextLayer.h"
#include "grid/FlippedView.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/anim/Transaction.h"

#include "TitleEditorFixture.h"
#include "support/LauncherTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace ambrix;
using test::compose;
using test::fromUcs4;
using test::TitleEditorTest;

namespace {

// A window whose own shortcuts claim the four editing keys, as a menu of the window would.
class ShortcutWindow : public QWidget {
public:
    // Registers four actions on the window, one each for Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X. Each
    // trigger bumps stolen, so a count above zero means the window took a key that the field
    // should have handled itself.
    ShortcutWindow()
    {
        resize(320, 120);
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_C),
                                         QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::CTRL | Qt::Key_X)}) {
            // The action is parented to the window, which deletes it. addAction is what makes the
            // shortcut live in this window's context.
            auto* action = new QAction(this);
            action->setShortcut(keys);
            connect(action, &QAction::triggered, this, [this] { ++stolen; });
            addAction(action);
        }
    }
    // Counts the window's shortcuts that fired. The field test expects it to stay 0.
    int stolen = 0;
};

// Builds a bare key press with no text, so each row of the table below is judged by its key and
// modifiers only.
QKeyEvent keyEvent(int key, Qt::KeyboardModifiers modifiers)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers);
}

} // namespace

// Ctrl with one of A, C, V or X maps to an edit action, and an added Alt still does. Shift turns
// the key into another, upper-case key. Any other letter, or any of these letters without Ctrl, is
// not an editing key.
TEST(TextFieldKeys, OnlyCtrlWithTheFourLowerCaseLettersAreEditingKeys)
{
    using Action = LaunchpadTextField::EditAction;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // An empty optional means the key is no editing key and is left to whatever else handles
        // it.
        std::optional<Action> action;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, Action::selectAll},
        {Qt::Key_C, Qt::ControlModifier, Action::copy},
        {Qt::Key_V, Qt::ControlModifier, Action::paste},
        {Qt::Key_X, Qt::ControlModifier, Action::cut},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, Action::selectAll},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt}, // an upper-case letter
        {Qt::Key_Z, Qt::ControlModifier, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
        {Qt::Key_C, Qt::AltModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent event = keyEvent(c.key, c.modifiers);
        // Key and modifiers are streamed as plain integers so that a failing row can be told apart
        // from the others.
        EXPECT_EQ(LaunchpadTextField::keyEquivalentAction(event), c.action) << c.key << " " << int(c.modifiers);
    }
}

TEST(TextFieldKeys, FieldSelectsCopiesCutsAndPastesDespiteTheWindowsShortcuts)
{
    ShortcutWindow window;
    // The field is a child of the window and is deleted with it at the end of the test.
    auto* field = new LaunchpadTextField(&window);
    field->setGeometry(10, 10, 300, 30);
    int inputs = 0;
    // Every user input is one report: the eight letters of "Calendar" give 8, the cut makes 9 and
    // the paste makes 10.
    field->onTextChanged = [&] { ++inputs; };
    // The window must be shown and active, or its shortcuts could not fire at all and the zero
    // count at the end would prove nothing.
    ASSERT_TRUE(test::showActive(window));
    ASSERT_TRUE(field->becomeFirstResponder());
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::keyClicks(field, QStringLiteral("Calendar"));
    EXPECT_EQ(inputs, 8);
    // With the cursor at the start and nothing selected, Ctrl+A must select all eight letters by
    // itself.
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("Calendar"));
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Calendar"));

    // Selects "Cal" (units 0 to 2). The cut puts it on the clipboard and leaves "endar".
    field->setSelection(0, 3);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Cal"));
    EXPECT_EQ(field->text(), QStringLiteral("endar"));
    EXPECT_EQ(inputs, 9) << "a cut is an input";

    // Cursor at the end of "endar" (5), so the paste appends: "endar" + "Cal" gives "endarCal".
    field->setCursorPosition(field->text().size());
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("endarCal"));
    EXPECT_EQ(inputs, 10) << "a paste is an input";
    EXPECT_EQ(window.stolen, 0) << "the window's shortcuts never saw the keys";

    // Shift makes it another key: no select-all, and the window may have it.
    field->setCursorPosition(0);
    // Ctrl+Shift+A is no editing key by the table above. With the cursor at 0 and nothing
    // selected, the selection must stay empty.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(field->selectedText().isEmpty());

    // Every other line edit of the application has the same four keys from the toolkit itself.
    QLineEdit plain(QStringLiteral("Notes"));
    // A plain line edit needs no window: the toolkit's own handling of the keys is exercised
    // directly. The cut empties it, and two pastes of "Notes" give "NotesNotes".
    QTest::keyClick(&plain, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(plain.selectedText(), QStringLiteral("Notes"));
    QTest::keyClick(&plain, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Notes"));
    QTest::keyClick(&plain, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain.text(), QStringLiteral("NotesNotes"));
}

// Only text the user changes is reported, and that includes each step of a composition. Text set
// through setStringValue is never reported, whether or not a composition is under way.
TEST(TextFieldInput, ReportsUserInputAndCompositionButNotTextSetByCode)
{
    LaunchpadTextField field;
    std::vector<QString> seen;
    // Records the whole string at each report, so both the number of reports and their order are
    // checked.
    field.onTextChanged = [&] { seen.push_back(field.stringValue()); };

    field.setStringValue(QStringLiteral("set by code"));
    EXPECT_TRUE(seen.empty());
    // Clears the field for the steps below. It adds no report, since the first recorded value must
    // be "m".
    field.setStringValue(QString());

    QTest::keyClick(&field, Qt::Key_M);
    // While composing, text() keeps only "m" and the marked text stands apart. Each report still
    // carries the marked text: "mn", then "mni".
    compose(&field, QStringLiteral("n"));
    compose(&field, QStringLiteral("ni"));
    EXPECT_EQ(field.text(), QStringLiteral("m"));
    EXPECT_EQ(field.markedText(), QStringLiteral("ni"));
    // Ends the composition with an empty preedit and "你" committed. This gives a single report,
    // "m你", and the backspace then reports "m", five in all.
    compose(&field, QString(), QStringLiteral("你"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("m"), QStringLiteral("mn"), QStringLiteral("mni"),
                                          QStringLiteral("m你"), QStringLiteral("m")}))
        << "one report per input, the marked text included, the commit reported once";

    // Setting the text drops a composition in progress without a report.
    compose(&field, QStringLiteral("x"));
    // The composition of "x" has just reported once. That report is dropped so the check below
    // sees only what setStringValue does.
    seen.clear();
    field.setStringValue(QString());
    EXPECT_EQ(field.stringValue(), QString());
    EXPECT_TRUE(seen.empty());
}

// Escape puts back the text the edit began with and reports false. Return and Tab keep the typed
// text and report true. In every case the edit ends and the field lets go of the focus.
TEST_F(TitleEditorTest, EscapeRestoresReturnAndTabKeep)
{
    struct Case {
        int key;
        bool committed;
        const char* text;
    };
    // Each case gives the key, the expected committed flag and the text left in the field
    // afterwards.
    for (const Case& c : {Case{Qt::Key_Escape, false, "Utilities"}, Case{Qt::Key_Return, true, "Tools"},
                          Case{Qt::Key_Tab, true, "Tools"}}) {
        // finished collects the flags handed to onEditingFinished. It is cleared so each case sees
        // exactly one report.
        finished.clear();
        // Reset on each round, since the Return and Tab rounds leave "Tools" behind.
        editor->titleField()->setText(QStringLiteral("Utilities"));
        editor->beginEditing();
        // Editing state is global: one static current editor shared by all title editors.
        EXPECT_TRUE(LaunchTextFieldView::isAnyEditing());
        EXPECT_EQ(LaunchTextFieldView::currentEditor(), editor);
        EXPECT_EQ(editor->previousValue(), QStringLiteral("Utilities"));
        EXPECT_TRUE(editor->titleField()->hasFocus());
        EXPECT_EQ(editor->titleField()->selectedText(), QStringLiteral("Utilities")) << "the old title is selected";
        // The old title is selected, so typing replaces it with "Tools" instead of appending.
        type(QStringLiteral("Tools"));
        QTest::keyClick(editor->titleField(), Qt::Key(c.key));
        EXPECT_EQ(finished, std::vector<bool>{c.committed}) << c.key;
        EXPECT_EQ(editor->titleField()->text(), QString::fromLatin1(c.text)) << c.key;
        EXPECT_FALSE(editor->isEditing());
        EXPECT_FALSE(LaunchTextFieldView::isAnyEditing());
        EXPECT_FALSE(editor->titleField()->hasFocus()) << "the field gives up the focus";
        // Tab would normally move the focus to the next widget, here other. The field must end the
        // edit without handing the focus on.
        EXPECT_NE(QApplication::focusWidget(), other) << "and it does not wander to the next field";
    }
}

// A click elsewhere takes the focus and that commits the edit. Further endEditing calls on an edit
// that has ended add no report.
TEST_F(TitleEditorTest, LosingTheFocusCommitsAndEachEditReportsOnce)
{
    editor->beginEditing();
    type(QStringLiteral("Apps"));
    other->setFocus(Qt::MouseFocusReason); // a click elsewhere
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Apps"));
    // Both calls come after the edit has already ended. Neither adds to finished, whatever flag it
    // passes.
    editor->endEditing(true);
    editor->endEditing(false);
    EXPECT_EQ(finished, std::vector<bool>{true}) << "ending again reports nothing";

    // The grid cancels the current edit: the old text comes back, reported as not kept.
    finished.clear();
    editor->beginEditing();
    // The second beginEditing leaves the edit as it is. The value to restore stays "Apps", which
    // is what the cancel brings back.
    editor->beginEditing(); // already editing: nothing new
    type(QStringLiteral("Games"));
    // Returns true because an edit was cancelled. The second call below returns false because none
    // is under way.
    EXPECT_TRUE(LaunchTextFieldView::cancelCurrentEditing());
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Apps"));
    EXPECT_FALSE(LaunchTextFieldView::cancelCurrentEditing()) << "nothing is being edited";
}

// Only one editor edits at a time. Beginning a second one takes the focus from the first, and the
// first commits through its focus loss.
TEST_F(TitleEditorTest, ASecondEditorTakesOverAndTheFirstCommitsWhenItLosesTheFocus)
{
    // Owned by the fixture's window until it is deleted below.
    auto* second = new LaunchTextFieldView(window.get());
    second->setGeometry(40, 50, 220, second->sizeHint().height());
    second->show();
    std::vector<bool> secondFinished;
    second->onEditingFinished = [&](bool committed) { secondFinished.push_back(committed); };

    editor->beginEditing();
    type(QStringLiteral("First"));
    // The second editor takes the focus. The first loses it and commits "First" with a true
    // report.
    second->beginEditing();
    EXPECT_EQ(LaunchTextFieldView::currentEditor(), second);
    EXPECT_EQ(finished, std::vector<bool>{true}) << "the first lost the focus and committed";
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("First"));
    EXPECT_TRUE(secondFinished.empty());

    // An editor that goes away while editing is no longer the current editor, and reports nothing.
    delete second;
    // Deleting the editing editor clears the current editor without any report from it.
    EXPECT_EQ(LaunchTextFieldView::currentEditor(), nullptr);
    EXPECT_FALSE(LaunchTextFieldView::isAnyEditing());
    EXPECT_TRUE(secondFinished.empty());
}

// Height is the font's line height rounded up, plus 8. The free width is the text advance rounded
// up, plus 12, and an empty text measures as a space with a floor of 32. The bounded width is
// clamped to the parent's width less 12, and never goes below 12.
TEST_F(TitleEditorTest, WidthFollowsTheTextWithinItsParent)
{
    const QFontMetricsF metrics(editor->font());
    EXPECT_EQ(editor->font().pixelSize(), 20);
    EXPECT_EQ(editor->sizeHint().height(), int(std::ceil(metrics.height())) + 8);
    EXPECT_EQ(editor->preferredWidth(false), std::ceil(metrics.horizontalAdvance(QStringLiteral("Utilities"))) + 12);

    editor->titleField()->setText(QString());
    // With no text, the width is at least 32, since an empty title is measured as a space.
    EXPECT_EQ(editor->preferredWidth(false), 32) << "an empty title measures as a space, at least 32";

    const QString longTitle = QStringLiteral("A rather long folder name that will not fit");
    editor->titleField()->setText(longTitle);
    EXPECT_GT(editor->preferredWidth(false), 300);
    // The long title is wider than 300. Bounded by its parent, it is clamped to 288, that is 300
    // less 12.
    EXPECT_EQ(editor->preferredWidth(true), 300 - 12);
    QWidget narrow;
    narrow.resize(10, 40);
    editor->setParent(&narrow);
    // In a parent 10 wide, 10 - 12 would be negative, so the floor of 12 applies.
    EXPECT_EQ(editor->preferredWidth(true), 12) << "never below 12";
    editor->setParent(window.get());

    // The layout rule: the backdrop centred, as wide as the text allows; the field inset in it.
    const LaunchTextFieldLayout layout = LaunchTextFieldView::layoutFor(QSizeF(220, 33), 101);
    // The numbers here are the worked case above.
    EXPECT_EQ(layout.backgroundFrame, QRectF(59, 0, 101, 33));
    EXPECT_EQ(layout.fieldFrame, QRectF(65, 4, 89, 25));
    // A text width of 400 is more than the 80 available, so the backdrop takes the whole frame.
    EXPECT_EQ(LaunchTextFieldView::layoutFor(QSizeF(80, 33), 400).backgroundFrame, QRectF(0, 0, 80, 33));
    // When the insets leave no room (8 - 12 wide, 6 - 8 high), the field collapses to zero size at
    // the frame's centre, (40, 3).
    EXPECT_EQ(LaunchTextFieldView::layoutFor(QSizeF(80, 6), 8).fieldFrame, QRectF(40, 3, 0, 0));

    // Typing widens the backdrop as the text grows.
    editor->titleField()->setText(QStringLiteral("Ab"));
    // Editing starts from "Ab", and the backdrop's width at that point is the baseline.
    editor->beginEditing();
    const int before = editor->backgroundView()->width();
    type(QStringLiteral("Abcdefgh"));
    // Growing to "Abcdefgh" while editing must widen the backdrop without any explicit relayout
    // call.
    EXPECT_GT(editor->backgroundView()->width(), before);
    editor->endEditing(true);
}

// Takes a picture at twice the scale with the editor open. It then requires that more than 5% of
// the field's area differs from the window's background, that is, the field and its text were
// actually drawn.
TEST_F(TitleEditorTest, GrabsTheEditor)
{
    window->resize(300, 70);
    editor->titleField()->setText(QStringLiteral("Productivity"));
    editor->setGeometry(20, 18, 260, editor->sizeHint().height());
    editor->beginEditing();
    const QImage picture = test::grabAt2x(*window, QStringLiteral("title_editor"));
    // The field with its text stands out from the window.
    const QRect field = editor->geometry();
    // The field's geometry is in logical pixels, so it is doubled to match the 2x picture.
    EXPECT_GT(test::shareUnlikeBackground(picture, QRect(field.topLeft() * 2, field.size() * 2)), 0.05);
    editor->endEditing(true);
}

// A title field takes at most maxTitleLength units and never ends inside a character, whether the
// text comes as keys (one key event for each code point, as a keyboard layout sends them), as an
// input method's commit or as a paste: what does not fit is left out from the last whole
// character on. A key that does not fit is refused, and what was typed before it stays.
TEST_F(TitleEditorTest, TakesWholeCharactersUpToTheLimitTypedCommittedOrPasted)
{
    // One code point outside the basic plane, so two UTF-16 units.
    const QString smile = fromUcs4(U"\U0001F600");
    // Three emoji joined by two zero-width joiners: 3 × 2 + 2 = 8 units, one character.
    const QString family = fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // "Zz" 26 times, 52 units, placed after the cursor so an insertion in the middle is cut as
    // well.
    const QString tail = QStringLiteral("Zz").repeated(26);
    // Marks rows that are checked only as a commit or a paste, never key by key.
    constexpr qsizetype notTyped = -1;
    // Worked rows. With room 5 and three emoji of 2 units each, two fit (4 units). With room 7 and
    // the 8-unit joined emoji, nothing fits. A letter with two marks is 3 units and one character,
    // so room 2 keeps none in one piece. Typed key by key, the letter and the first mark arrive as
    // separate keys and both fit (2). A Hangul syllable (1 unit) followed by three jamo of one
    // syllable (3 units) keeps 1 in one piece, and 3 when typed.
    const struct Row {
        const char* name;
        qsizetype room; // units free before the edit
        QString after;  // the text after the cursor
        QString added;
        qsizetype keptInOne; // units kept of a paste or a commit
        qsizetype keptTyped; // units kept when typed key by key
    } rows[] = {
        {"an emoji", 1, {}, smile + smile, 0, 0},
        {"a letter and three hundred emoji", maxTitleLength, {}, QStringLiteral("a") + smile.repeated(300), 255, 255},
        {"emoji before text", 5, tail, smile.repeated(3), 4, 4},
        {"a joined emoji", 7, {}, family, 0, notTyped},
        {"flags", 7, {}, fromUcs4(U"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), 4, notTyped},
        {"a letter and two marks", 2, {}, fromUcs4(U"e\u0301\u0323"), 0, 2},
        {"a Devanagari letter and an emoji", 2, {}, fromUcs4(U"\u0915") + smile, 1, 1},
        {"a Devanagari letter and a joined emoji", 8, {}, fromUcs4(U"\u0915") + family, 1, notTyped},
        {"a Devanagari letter and its vowel sign", 1, {}, fromUcs4(U"\u0915\u093F"), 0, 1},
        {"ideographs of one and two units", 2, tail, fromUcs4(U"\u4E2D\U0002000B"), 1, 1},
        {"a Hangul syllable and one of three jamo", 3, {}, fromUcs4(U"\uD55C\u1112\u1161\u11AB"), 1, 3},
    };
    // Typing goes one key event per code point. Committing goes through the input method in one
    // piece. Pasting comes from the clipboard.
    enum class Way { typed, committed, pasted };
    LaunchpadTextField* field = editor->titleField();
    editor->beginEditing();
    for (const Row& row : rows) {
        for (const Way way : {Way::typed, Way::committed, Way::pasted}) {
            const qsizetype kept = way == Way::typed ? row.keptTyped : row.keptInOne;
            if (kept == notTyped) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << row.name << (way == Way::typed ? ", typed" : way == Way::committed ? ", committed" : ", pasted"));
            // Fills the field with 'a's so that exactly room units stay free once after is
            // counted. For "emoji before text" that is maxTitleLength - 52 - 5.
            const QString before(maxTitleLength - row.after.size() - row.room, QLatin1Char('a'));
            field->setText(before + row.after);
            // The cursor sits between the filler and after, so the added text goes in the middle.
            field->setCursorPosition(static_cast<int>(before.size()));
            switch (way) {
            case Way::typed:
                for (const char32_t character : row.added.toUcs4()) {
                    // Each code point is sent as the text of its own key with Key_unknown. A
                    // character of several code points therefore arrives as several keys, and each
                    // key is judged on its own.
                    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, fromUcs4({&character, 1}), Qt::NoModifier);
                }
                break;
            // An empty preedit with the added text as the commit string: one commit, no marked
            // text.
            case Way::committed: compose(field, QString(), row.added); break;
            case Way::pasted:
                QGuiApplication::clipboard()->setText(row.added);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            // The kept units of the added text, left(kept), always sit between the filler and the
            // untouched tail.
            const QString expected = before + row.added.left(kept) + row.after;
            EXPECT_EQ(field->text().size(), expected.size());
            EXPECT_TRUE(field->text() == expected);
            EXPECT_FALSE(test::holdsHalfAPair(field->text()));
            // The cursor ends just after what was kept, at before.size() + kept.
            EXPECT_EQ(field->cursorPosition(), before.size() + kept);
        }
    }
    editor->endEditing(true);

    // A refused key leaves the field's undo history as it was.
    field->setText(QString());
    editor->beginEditing();
    // maxTitleLength - 1 'b's leave one unit free. The 2-unit emoji sent next does not fit and is
    // refused.
    type(QString(maxTitleLength - 1, QLatin1Char('b')));
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, smile, Qt::NoModifier);
    EXPECT_EQ(field->text(), QString(maxTitleLength - 1, QLatin1Char('b')));
    // After the refusal, undo takes the field straight back to empty. So the refused key left the
    // typing as the last undo step and added no step of its own.
    EXPECT_TRUE(field->isUndoAvailable());
    field->undo();
    EXPECT_EQ(field->text(), QString());
    editor->endEditing(true);

    // Text set by code is cut the same way.
    field->setText(QString(maxTitleLength - 2, QLatin1Char('a')) + fromUcs4(U"\u0915") + smile);
    EXPECT_EQ(field->text(), QString(maxTitleLength - 2, QLatin1Char('a')) + fromUcs4(U"\u0915"));
}

// A paste over the whole title replaces it, also where the paste begins as the title does: it is
// cut at the limit after its last whole character, and keys typed after it are taken as far as
// they fit (a title at the limit, selected, pasted over with the same longer text and typed on).
TEST_F(TitleEditorTest, APasteOverTheSelectedTitleIsCutAtTheLimit)
{
    const QString a = QStringLiteral("a");
    const QString smile = fromUcs4(U"\U0001F600");
    const QString family = fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString ka = fromUcs4(U"\u0915");
    const QString ki = fromUcs4(U"\u0915\u093F"); // a letter and its vowel sign, one character
    const QString flag = fromUcs4(U"\U0001F1EB\U0001F1F7");
    const struct Row {
        const char* name;
        QString title;
        QString pasted;
        qsizetype pasteKept; // units kept of the paste
        qsizetype typedKept; // units kept of "bc" typed after it
    } rows[] = {
        {"letters", a.repeated(maxTitleLength), a.repeated(300), maxTitleLength, 0},
        {"emoji", smile.repeated(maxTitleLength / 2), smile.repeated(300), maxTitleLength, 0},
        {"emoji and a joined emoji", smile.repeated(maxTitleLength / 2), smile.repeated(maxTitleLength / 2 - 1) + family,
         maxTitleLength - 2, 2},
        {"Devanagari", a + ki.repeated(maxTitleLength / 2 - 1) + ka, a + ki.repeated(200), maxTitleLength - 1, 1},
        {"letters and a flag", a.repeated(maxTitleLength - 1), a.repeated(maxTitleLength - 2) + flag, maxTitleLength - 2, 2},
    };
    LaunchpadTextField* field = editor->titleField();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        finished.clear();
        field->setText(row.title);
        ASSERT_TRUE(field->text() == row.title);
        editor->beginEditing();
        // Selects the whole title, so the paste replaces it rather than being measured against the
        // room left beside it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(row.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // The paste as kept: its first pasteKept units, which end on a whole character.
        const QString pasted = row.pasted.left(row.pasteKept);
        EXPECT_TRUE(field->text() == pasted) << field->text().size() << " units: " << field->text().left(8).toStdString();
        type(QStringLiteral("bc"));
        // Return commits what is in the field, and finished must hold exactly one true.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(finished, std::vector<bool>{true});
        const QString expected = pasted + QStringLiteral("bc").left(row.typedKept);
        EXPECT_EQ(field->text().size(), expected.size());
        EXPECT_TRUE(field->text() == expected) << field->text().left(8).toStdString();
        EXPECT_FALSE(test::holdsHalfAPair(field->text()));
    }
}

// A paste or an input method's commit over the title that Ctrl+Z selected again replaces it like a
// paste over a title selected by hand: undo brings the selection back without reporting it.
TEST_F(TitleEditorTest, AnEditOverTheTitleThatUndoSelectedAgainReplacesIt)
{
    const QString a = QStringLiteral("a");
    const QString smile = fromUcs4(U"\U0001F600");
    const QString family = fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const struct Row {
        const char* name;
        QString title;
        QString added;
        QString stored; // after "c" is typed and Return pressed
    } rows[] = {
        {"letters", a.repeated(maxTitleLength), a.repeated(300), a.repeated(maxTitleLength)},
        {"emoji", smile.repeated(maxTitleLength / 2), smile.repeated(300), smile.repeated(maxTitleLength / 2)},
        {"letters and a joined emoji", a.repeated(maxTitleLength), a.repeated(250) + family, a.repeated(250) + QStringLiteral("c")},
        {"joined emoji", family.repeated(maxTitleLength / 8), family.repeated(40), family.repeated(maxTitleLength / 8)},
    };
    LaunchpadTextField* field = editor->titleField();
    for (const Row& row : rows) {
        for (const bool pasted : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.name << (pasted ? ", pasted" : ", committed"));
            finished.clear();
            field->setText(row.title);
            editor->beginEditing();
            // The click puts the focus and cursor into the field before the select-all.
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            // Replaces the selected title with "b". The Ctrl+Z below undoes that, restoring the
            // title with its selection.
            type(QStringLiteral("b"));
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            // Both text and selection must match, or the replacement checked below would prove
            // nothing.
            ASSERT_TRUE(field->text() == row.title && field->selectedText() == row.title) << "undo selects the title again";
            if (pasted) {
                QGuiApplication::clipboard()->setText(row.added);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else {
                compose(field, QString(), row.added);
            }
            // In the "letters and a joined emoji" row the family does not fit after 250 letters
            // and is dropped, so "c" fits after them. In the full rows "c" is refused.
            type(QStringLiteral("c"));
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(finished, std::vector<bool>{true});
            EXPECT_EQ(field->text().size(), row.stored.size());
            EXPECT_TRUE(field->text() == row.stored) << field->text().left(8).toStdString();
        }
    }
}

// The overlay keeps every button press, wheel turn and context-menu event from the widget beneath.
// Only the left press reaches onMouseDown, once.
TEST(SmallViews, OverlayStopsEveryClickAndScroll)
{
    struct Counting : QWidget {
        int events = 0;
        void mousePressEvent(QMouseEvent*) override { ++events; }
        void mouseReleaseEvent(QMouseEvent*) override { ++events; }
        void wheelEvent(QWheelEvent*) override { ++events; }
        void contextMenuEvent(QContextMenuEvent*) override { ++events; }
    } under;
    under.resize(200, 200);
    auto* overlay = new OverlayView(&under);
    overlay->setGeometry(under.rect());
    // A translucent black fill (alpha 51 of 255). The clicks are still stopped although the
    // overlay can be seen through.
    overlay->setBackgroundColor(QColor(0, 0, 0, 51));
    int downs = 0;
    overlay->onMouseDown = [&](QMouseEvent* event) {
        EXPECT_EQ(event->button(), Qt::LeftButton);
        ++downs;
    };
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));

    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseClick(overlay, Qt::MiddleButton, {}, QPoint(50, 50));
    // A vertical wheel turn of one notch (120) at the same point, sent straight to the overlay.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(overlay, &wheel);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(50, 50), overlay->mapToGlobal(QPoint(50, 50)));
    QCoreApplication::sendEvent(overlay, &menu);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(under.events, 0);
}

// The scroll view moves its document up and down but never sideways. Sideways wheel input is taken
// and dropped, and vertical scrolling can be switched off.
TEST(SmallViews, VerticalOnlyScrollViewNeverMovesSideways)
{
    VerticalOnlyScrollView scroll;
    scroll.resize(200, 200);
    auto* document = new FlippedView;
    // Wider than the 200-wide clip, so any horizontal scrolling would show in the document's x.
    document->resize(400, 900); // wider and taller than the clip
    scroll.setDocumentView(document);
    int downs = 0;
    scroll.onMouseDown = [&](QMouseEvent*) { ++downs; };
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    EXPECT_EQ(scroll.documentView(), document);
    EXPECT_EQ(scroll.viewport(), scroll.clipView());

    // Sends a wheel event to the viewport and returns whether it was accepted, that is, kept from
    // going up to a parent.
    const auto wheel = [&](QPoint angle) {
        QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll.viewport(), &event);
        return event.isAccepted();
    };
    // A turn of -240 scrolls down, which moves the document up to a negative y.
    wheel(QPoint(0, -240));
    EXPECT_EQ(document->x(), 0);
    EXPECT_LT(document->y(), 0) << "scrolled down";
    const int y = document->y();

    // A purely sideways swipe is accepted, so it stops here, yet it does not move the document.
    EXPECT_TRUE(wheel(QPoint(-480, 0))) << "a sideways swipe stops here";
    EXPECT_TRUE(wheel(QPoint(-480, -30)));
    // Even setting the horizontal bar directly is undone: the bar reads 0 and x stays 0.
    scroll.horizontalScrollBar()->setValue(150);
    EXPECT_EQ(document->x(), 0);
    EXPECT_EQ(scroll.horizontalScrollBar()->value(), 0);

    // Scrolling is switched off only after the mixed swipe, so that the swipe's effect on y can be
    // checked first.
    scroll.setAllowsVerticalScrolling(false);
    const int beforeLocked = document->y();
    EXPECT_NE(beforeLocked, y) << "the mixed swipe kept its vertical part";
    // With vertical scrolling off, the wheel is still accepted, yet y does not move.
    EXPECT_TRUE(wheel(QPoint(0, 480)));
    EXPECT_EQ(document->y(), beforeLocked) << "scrolling switched off";

    // A left click in the viewport reaches onMouseDown once.
    QTest::mouseClick(scroll.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(downs, 1);
}

// Each of the setters asks for a redisplay, at least five requests in all. A middle cut keeps the
// start and end of the title around an ellipsis (U+2026).
TEST(SmallViews, NonAnimatingTextShowsEveryChangeAtOnce)
{
    NonAnimatingTextLayer text;
    int displays = 0;
    text.setNeedsDisplayHandler([&] { ++displays; });
    text.setFont(LaunchpadConfig::labelFont());
    text.setAlignment(Qt::AlignHCenter);
    text.setTruncationMode(NonAnimatingTextLayer::TruncationMode::middle);
    text.setShadow(LaunchpadConfig::labelShadow());
    text.setString(QStringLiteral("Photo Booth Professional Edition"));
    text.setFrame(QRectF(10, 10, 90, text.lineHeight()));
    EXPECT_GE(displays, 5);

    const QString shown = text.displayedString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ph"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("on"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    const auto render = [&] {
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        text.paint(painter);
        return image;
    };
    // Returns the first and last x holding any pixel brighter than gray 128, or -1 for both if
    // none is lit.
    const auto litColumns = [](const QImage& image) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) > 128) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return std::pair(first, last);
    };
    const auto [first, last] = litColumns(render());
    // The lit columns must stay inside the frame, from x 10 to 10 + 90.
    EXPECT_GE(first, 10);
    EXPECT_LE(last, 100);

    // A move inside an animating transaction still shows at once.
    {
        // Opens a one-second animating transaction. The frame change inside it must still show at
        // once: the first lit column moves left by exactly 10 on the next paint.
        platform::TransactionScope scope;
        scope.setAnimatesChanges(true);
        scope.setAnimationDuration(1.0);
        text.setFrame(QRectF(0, 10, 90, text.lineHeight()));
    }
    EXPECT_EQ(litColumns(render()).first, first - 10);
    // Once hidden, the text paints nothing, so the first lit column is -1.
    text.setHidden(true);
    EXPECT_EQ(litColumns(render()).first, -1);
}

// A title cut in the middle, at its end or at its start shows whole characters on each side of
// the ellipsis, also where emoji follow a Devanagari letter (which Qt's own elision splits).
TEST(SmallViews, ACutTitleShowsNoHalfOfAnEmoji)
{
    // Each of the three titles, in each of the three cut modes, at widths from 20 to 200 in steps
    // of 3, must show an ellipsis and no lone half of a surrogate pair.
    NonAnimatingTextLayer text;
    text.setFont(LaunchpadConfig::labelFont());
    const QString smile = fromUcs4(U"\U0001F600");
    for (const QString& title : {fromUcs4(U"\u0915") + smile.repeated(40), fromUcs4(U"a\u0915") + smile.repeated(40),
                                 smile.repeated(40) + fromUcs4(U"\u0915") + smile.repeated(40)}) {
        for (const auto mode : {NonAnimatingTextLayer::TruncationMode::middle, NonAnimatingTextLayer::TruncationMode::end,
                                NonAnimatingTextLayer::TruncationMode::start}) {
            text.setTruncationMode(mode);
            text.setString(title);
            for (int width = 20; width <= 200; width += 3) {
                SCOPED_TRACE(testing::Message() << title.size() << " units, mode " << int(mode) << ", " << width << " wide");
                text.setFrame(QRectF(0, 0, width, text.lineHeight()));
                const QString shown = text.displayedString();
                EXPECT_TRUE(shown.contains(QChar(0x2026)));
                EXPECT_FALSE(test::holdsHalfAPair(shown));
            }
        }
    }
}

// Each case paints the title once unwrapped and once wrapped in a fresh layer. The two images must
// match exactly.
TEST(SmallViews, ASingleLineTitleLandsOnTheSamePixelsAsOneDrawnAcrossItsWholeFrame)
{
    // A line that fits is drawn the same wrapped or not; only the single line's picture is cut
    // to its text. Shadow, alignment, an odd frame origin and a fractional scale must not move
    // a pixel.
    const struct {
        const char* text;
        Qt::Alignment alignment;
        QRectF frame;
        qreal scale;
    } cases[] = {
        {"Mail", Qt::AlignHCenter, QRectF(10, 8, 117, 17), 2.0},
        {"Wide Title", Qt::AlignHCenter, QRectF(10.5, 8.25, 140, 17), 2.0},
        {"fjord Wolf", Qt::AlignLeft, QRectF(3, 5, 120, 17), 1.0},
        {"Right", Qt::AlignRight, QRectF(7, 5, 101, 17), 1.5},
        {"W", Qt::AlignHCenter, QRectF(0, 0, 9, 17), 2.0},
    };
    for (const auto& c : cases) {
        const auto paint = [&](bool wrapped) {
            NonAnimatingTextLayer text;
            text.setWrapped(wrapped);
            text.setFont(LaunchpadConfig::labelFont());
            text.setAlignment(c.alignment);
            text.setShadow(LaunchpadConfig::labelShadow());
            text.setForegroundColor(Qt::white);
            text.setContentsScale(c.scale);
            text.setString(QString::fromLatin1(c.text));
            text.setFrame(c.frame);
            // The image is sized in device pixels, 160 × 40 times the scale. The device pixel
            // ratio lets the layer paint in logical coordinates.
            QImage image(QSize(160, 40) * c.scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.scale);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            text.paint(painter);
            return image;
        };
        const QImage line = paint(false);
        EXPECT_EQ(line, paint(true)) << c.text;
        // More than 20 nearly opaque pixels must be present. Otherwise two blank images would pass
        // the equality check above.
        EXPECT_GT(std::count_if(reinterpret_cast<const QRgb*>(line.constBits()),
                                reinterpret_cast<const QRgb*>(line.constBits()) + line.width() * line.height(),
                                [](QRgb pixel) { return qAlpha(pixel) > 200; }),
                  20)
            << c.text << " is drawn";
    }
}

// Pictures prepared in advance for many layers at once must paint exactly what the same layers
// paint when each draws at its own paint.
TEST(SmallViews, TitlesDrawnTogetherPaintTheSamePixels)
{
    // Many titles drawn side by side on several threads, as a page of search results is, then
    // painted: the same pixels as each drawn on its own at its paint. A hidden or empty title
    // gets no picture.
    const QStringList names = {QStringLiteral("Mail"), QStringLiteral("System Information Utility"),
                               QStringLiteral("fjord Wolf"), QString(), QStringLiteral("Notes"),
                               QStringLiteral("Terminal")};
    std::vector<std::unique_ptr<NonAnimatingTextLayer>> together;
    std::vector<std::unique_ptr<NonAnimatingTextLayer>> alone;
    // 24 titles in rows of four, 130 apart across and 30 apart down. Each is built twice,
    // identically, once for each list.
    for (int i = 0; i < 24; ++i) {
        for (auto* list : {&together, &alone}) {
            auto text = std::make_unique<NonAnimatingTextLayer>();
            text->setTruncationMode(NonAnimatingTextLayer::TruncationMode::middle);
            text->setAlignment(Qt::AlignHCenter);
            text->setShadow(LaunchpadConfig::labelShadow());
            text->setString(names[i % names.size()]);
            text->setFrame(QRectF(3 + (i % 4) * 130, 5 + (i / 4) * 30, 117, 17));
            // Index 7 (names[1]) is hidden. Indices 3, 9, 15 and 21 take the empty name. None of
            // them is to get a picture.
            text->setHidden(i == 7);
            list->push_back(std::move(text));
        }
    }
    std::vector<const NonAnimatingTextLayer*> layers;
    for (const auto& text : together) {
        layers.push_back(text.get());
    }
    // Only the together layers are prepared, at scale 1.0. The alone layers draw their text when
    // painted.
    NonAnimatingTextLayer::preparePictures(layers, 1.0);
    for (std::size_t i = 0; i < together.size(); ++i) {
        // A picture is expected for each index other than 7 whose name is not empty.
        const bool drawn = i != 7 && !names[qsizetype(i) % names.size()].isEmpty();
        EXPECT_EQ(together[i]->hasPicture(), drawn) << i;
    }
    const auto paintAll = [](const std::vector<std::unique_ptr<NonAnimatingTextLayer>>& texts) {
        QImage image(540, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const auto& text : texts) {
            text->paint(painter);
        }
        return image;
    };
    // Both lists paint into fresh transparent images of the same size, which must match pixel for
    // pixel.
    EXPECT_EQ(paintAll(together), paintAll(alone));
}
