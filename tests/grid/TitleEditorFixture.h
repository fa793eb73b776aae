#pragma once

// A title editor in a small active window, with a plain line edit beside it to take the focus,
// and the helpers its tests share: text from code points and an input method's events.
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "support/LauncherTestSupport.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace ambrix::test {

inline QString fromUcs4(std::u32string_view characters)
{
    return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
}

// Sends an input method's event: the marked text of a composition, and the text it commits.
inline void compose(QWidget* field, const QString& preedit, const QString& commit = QString())
{
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty()) {
        event.setCommitString(commit);
    }
    QCoreApplication::sendEvent(field, &event);
}

class TitleEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<BlurredBackdrop>();
        window->resize(300, 120);
        other = new QLineEdit(window.get());
        other->setGeometry(10, 80, 100, 24);
        editor = new LaunchTextFieldView(window.get());
        editor->titleField()->setText(QStringLiteral("Utilities"));
        editor->setGeometry(40, 20, 220, editor->sizeHint().height());
        editor->onEditingFinished = [this](bool committed) { finished.push_back(committed); };
        ASSERT_TRUE(showActive(*window));
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_EQ(LaunchTextFieldView::currentEditor(), nullptr);
    }
    void type(const QString& text) { QTest::keyClicks(editor->titleField(), text); }

    std::unique_ptr<BlurredBackdrop> window;
    QLineEdit* other = nullptr;
    LaunchTextFieldView* editor = nullptr;
    std::vector<bool> finished;
};

} // namespace ambrix::test
