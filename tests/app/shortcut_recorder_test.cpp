/*
 * Drives the ShortcutRecorder widget with synthetic mouse and key events from QTest. The fixture
 * chains a per-test UserDefaults domain, a GlobalHotKeys built on a FakeHotKeyBackend and a
 * GlobalShortcuts, then binds the recorder to launchApp; grabbedChords on the backend shows which
 * chords are currently grabbed. The tests expect recording to release the grab and to end on a
 * modified key, Escape or Backspace. The recorder should also follow changes made through
 * GlobalShortcuts and report keys held by another program.
 */
#include "app/GlobalShortcuts.h"
#include "app/ShortcutRecorder.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/FakeHotKeyBackend.h"
#include "platform/input/GlobalHotKeys.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ambrix;
using platform::KeyChord;

namespace {

class ShortcutRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static counter gives each test its own defaults domain, so a shortcut recorded in one
        // test does not appear in the next.
        static int counter = 0;
        defaults = std::make_unique<platform::UserDefaults>(QStringLiteral("test.recorder.%1").arg(++counter));
        auto backend = std::make_unique<platform::FakeHotKeyBackend>();
        // fake points into the backend that hotKeys owns after the move, so it is valid only while
        // hotKeys lives.
        fake = backend.get();
        hotKeys = std::make_unique<platform::GlobalHotKeys>(std::move(backend));
        shortcuts = std::make_unique<GlobalShortcuts>(*defaults, *hotKeys);
        shortcuts->onKeyUp(GlobalShortcuts::launchApp, [] {});
        recorder = std::make_unique<ShortcutRecorder>(GlobalShortcuts::launchApp, *shortcuts);
        // The widget is sized to its own hint and shown, so clicks land at real coordinates inside
        // it.
        recorder->resize(recorder->sizeHint());
        recorder->show();
    }
    void TearDown() override
    {
        // The recorder goes before shortcuts, which it refers to; drainMainQueue then runs events
        // queued during teardown so they do not reach the next test.
        recorder.reset();
        shortcuts.reset();
        test::drainMainQueue();
    }
    void startRecording()
    {
        // x = 12 is near the left edge, away from the clear mark that a click near the right edge
        // hits.
        QTest::mouseClick(recorder.get(), Qt::LeftButton, {}, QPoint(12, recorder->height() / 2));
        ASSERT_TRUE(recorder->isRecording());
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    platform::FakeHotKeyBackend* fake = nullptr;
    std::unique_ptr<platform::GlobalHotKeys> hotKeys;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<ShortcutRecorder> recorder;
};

} // namespace

TEST_F(ShortcutRecorderTest, RecordsTheNextCombinationWithTheGlobalKeysLetGo)
{
    EXPECT_EQ(recorder->text(), QStringLiteral("Alt+Space"));
    QSignalSpy changed(recorder.get(), &ShortcutRecorder::shortcutChanged);

    startRecording();
    EXPECT_TRUE(fake->grabbedChords().isEmpty()) << "Option+Space must reach the recorder while it records";
    EXPECT_EQ(recorder->text(), QStringLiteral("Press Shortcut"));

    // Plain letters and lone modifiers wait for a full combination.
    QTest::keyClick(recorder.get(), Qt::Key_K);
    QTest::keyClick(recorder.get(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(changed.count(), 0);

    // Only a key with a modifier ends recording: Control+Shift+K is stored, emitted once and
    // becomes the only grabbed chord.
    QTest::keyClick(recorder.get(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_EQ(changed.count(), 1);
    const Shortcut controlShiftK(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shortcuts->shortcut(GlobalShortcuts::launchApp), controlShiftK);
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{controlShiftK.chord()});
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+Shift+K"));
}

TEST_F(ShortcutRecorderTest, EscapeKeepsTheShortcutAndDeleteRemovesIt)
{
    QSignalSpy changed(recorder.get(), &ShortcutRecorder::shortcutChanged);
    startRecording();
    QTest::keyClick(recorder.get(), Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(changed.count(), 0);
    // Escape ends recording without a change, and the Alt+Space grab is back.
    EXPECT_EQ(fake->grabbedChords(), QList<KeyChord>{KeyChord(Qt::Key_Space, Qt::AltModifier)});

    startRecording();
    // Backspace removes the shortcut: the signal carries an empty optional, nothing stays grabbed
    // and the placeholder text appears.
    QTest::keyClick(recorder.get(), Qt::Key_Backspace);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed[0][0].value<std::optional<Shortcut>>().has_value());
    EXPECT_FALSE(shortcuts->shortcut(GlobalShortcuts::launchApp).has_value());
    EXPECT_TRUE(fake->grabbedChords().isEmpty());
    EXPECT_EQ(recorder->text(), QStringLiteral("Record Shortcut"));

    // A reset elsewhere shows at once.
    shortcuts->reset(GlobalShortcuts::launchApp);
    EXPECT_EQ(recorder->text(), QStringLiteral("Alt+Space"));
}

TEST_F(ShortcutRecorderTest, TheClearMarkRemovesTheShortcut)
{
    const QString folder = test::makeTempDir(QStringLiteral("recorder"));
    // Each state is saved as an image; setting AMBRIX_KEEP_PNG to a folder copies the images
    // there.
    ASSERT_TRUE(recorder->grab().save(folder + QStringLiteral("/shortcut.png")));
    // A click 15 pixels from the right edge hits the clear mark, which removes the shortcut
    // without starting recording.
    QTest::mouseClick(recorder.get(), Qt::LeftButton, {}, QPoint(recorder->width() - 15, recorder->height() / 2));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(shortcuts->shortcut(GlobalShortcuts::launchApp).has_value());
    ASSERT_TRUE(recorder->grab().save(folder + QStringLiteral("/empty.png")));
    startRecording();
    ASSERT_TRUE(recorder->grab().save(folder + QStringLiteral("/recording.png")));
    if (qEnvironmentVariableIsSet("AMBRIX_KEEP_PNG")) {
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.png")})) {
            QFile::copy(folder + QLatin1Char('/') + file, qEnvironmentVariable("AMBRIX_KEEP_PNG") + QLatin1Char('/') + file);
        }
    }
}

// Keys that another program holds are told at once, in the recorder itself, and no longer once
// other keys are recorded.
TEST_F(ShortcutRecorderTest, NewlyRecordedKeysThatAreTakenAreShownAsSuchAtOnce)
{
    EXPECT_TRUE(recorder->refusalNote().isEmpty());
    const KeyChord controlK(Qt::Key_K, Qt::ControlModifier);
    // Control+K is marked as held by another program, so grabbing it is refused once it is
    // recorded.
    fake->setTakenByOtherProgram(controlK, true);
    startRecording();
    QTest::keyClick(recorder.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(recorder->refusalNote(), QStringLiteral("Taken by another program"));
    // The tooltip repeats the refusal note, and both are cleared when recording starts again.
    EXPECT_EQ(recorder->toolTip(), recorder->refusalNote());

    startRecording();
    EXPECT_TRUE(recorder->refusalNote().isEmpty()) << "while recording nothing is grabbed or refused";
    QTest::keyClick(recorder.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(recorder->refusalNote().isEmpty());
    EXPECT_TRUE(recorder->toolTip().isEmpty());
}

// At the size it asks for, the control shows the whole of whatever it shows: a long shortcut is
// never cut to "Ctrl+Shift+Sp…".
TEST_F(ShortcutRecorderTest, AtTheSizeItAsksForItShowsTheWholeShortcut)
{
    for (const Shortcut& shortcut :
         {Shortcut(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier), Shortcut(Qt::Key_Space, Qt::AltModifier),
          Shortcut(Qt::Key_PageDown, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)}) {
        shortcuts->setShortcut(GlobalShortcuts::launchApp, shortcut);
        // Resizing to sizeHint after each change means shownText matches text only if the hint is
        // wide enough for the whole label.
        recorder->resize(recorder->sizeHint());
        EXPECT_EQ(recorder->text(), shortcut.displayText());
        EXPECT_EQ(recorder->shownText(), recorder->text());
    }
    startRecording();
    EXPECT_EQ(recorder->shownText(), recorder->text());
    QTest::keyClick(recorder.get(), Qt::Key_Escape);
    ASSERT_FALSE(recorder->isRecording());
    // nullopt clears the shortcut, so the empty-state label must also fit at its hint.
    shortcuts->setShortcut(GlobalShortcuts::launchApp, std::nullopt);
    recorder->resize(recorder->sizeHint());
    EXPECT_EQ(recorder->shownText(), recorder->text());
}
