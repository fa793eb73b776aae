#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;

namespace ambrix {

// The building blocks every preference page and the guide's form share, so that all of them look
// alike: the page container (CustomForm) with its grouped sections, the rows (PlacardToggle,
// SettingsCell, SettingsRow) and the controls placed in them.
//
// None of them reads or writes a setting. A control reports only what the user did (the
// `…ByUser` signals); a page that fills a control from its stored value sends nothing, so a
// refresh never looks like a change. Names, paths and other outside text are shown as plain text.

class SettingsSection;

// The page container: a grouped form of sections on a scroll view that never shows scroll bars.
// Its size hint is that of its whole content, so that the window can fit a page's height.
class CustomForm : public QScrollArea {
    Q_OBJECT

public:
    explicit CustomForm(QWidget* parent = nullptr);

    // Appends a section, with a header line when `header` is not empty.
    SettingsSection* addSection(const QString& header = QString());
    QList<SettingsSection*> sections() const { return sections_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The whole content's height at a width (wrapped texts included).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
    QVBoxLayout* column_;
    QList<SettingsSection*> sections_;
};

// One group of rows on a rounded background, separated by thin lines (a hidden row takes no line).
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSection(const QString& header, QWidget* parent = nullptr);

    QString header() const;
    // Replaces the header line (an empty one hides it).
    void setHeader(const QString& header);
    void addRow(QWidget* row);
    QList<QWidget*> rows() const { return rows_; }

private:
    QLabel* header_;
    QFrame* box_;
    QVBoxLayout* boxLayout_;
    QList<QWidget*> rows_;

    friend class SectionBox;
};

// A small on/off switch.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    // Sets the state without reporting a change.
    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    QSize sizeHint() const override;

signals:
    void toggledByUser(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row's icon: the named picture of the preferences, 20 × 20.
class RowIcon : public QWidget {
    Q_OBJECT

public:
    explicit RowIcon(const QString& name, QWidget* parent = nullptr);
    QString name() const { return name_; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

// A row with a label on the leading side (a title and an optional subtitle, or any widget) and a
// control on the trailing side.
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    SettingsRow(const QString& title, QWidget* content, QWidget* parent = nullptr);
    SettingsRow(const QString& title, const QString& subtitle, QWidget* content, QWidget* parent = nullptr);
    SettingsRow(QWidget* label, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QString title() const;
    // Puts another control in place of the current one (which is deleted).
    void setContent(QWidget* content);
    // A line of text under the row's label (hidden while empty), in `color` when given.
    QLabel* noteLabel();

private:
    void build(QWidget* label, QWidget* content);

    QHBoxLayout* layout_ = nullptr;
    QVBoxLayout* labelColumn_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* content_ = nullptr;
};

// A row with an icon and a switch whose label is `label`. Disabled covers the switch and its
// label, never the icon.
class PlacardToggle : public QWidget {
    Q_OBJECT

public:
    PlacardToggle(const QString& icon, const QString& label, bool disabled = false, QWidget* parent = nullptr);

    void setOn(bool on) { switch_->setOn(on); }
    bool isOn() const { return switch_->isOn(); }
    void setSwitchDisabled(bool disabled);

    RowIcon* icon() const { return icon_; }
    SettingsSwitch* switchControl() const { return switch_; }

signals:
    void toggledByUser(bool on);

private:
    RowIcon* icon_;
    QLabel* label_;
    SettingsSwitch* switch_;
};

// A row with an icon, a title and, when not empty, a subtitle; both shown exactly as passed.
class SettingsCell : public QWidget {
    Q_OBJECT

public:
    SettingsCell(const QString& title, const QString& subtitle, const QString& icon, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool showsSubtitle() const { return subtitle_ != nullptr; }

private:
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
};

// One choice of a picker: its title (already localized, shown verbatim) and the integer raw value
// the picker's selection reads and writes.
struct PickerOption {
    int value = 0;
    QString title;
    QString detail; // a second, secondary text after the title (menus only)
};

// The view of one choice in a settings menu or picker, tagged with the choice.
template <typename E, typename TitleFunction>
PickerOption pickerOptionLabel(E choice, TitleFunction title)
{
    return PickerOption{static_cast<int>(choice), title(choice), QString()};
}

// A pop-up menu of choices.
class MenuPicker : public QComboBox {
    Q_OBJECT

public:
    explicit MenuPicker(const QList<PickerOption>& options = {}, QWidget* parent = nullptr);

    void setOptions(const QList<PickerOption>& options);
    // Inserts a separator after the option at `index`.
    void addSeparatorAfter(int index);
    // Shows the choice with that raw value, without reporting a change.
    void setCurrentValue(int value);
    int currentValue() const;
    QList<int> values() const;

signals:
    void pickedByUser(int value);
};

// A column of radio buttons.
class RadioPicker : public QWidget {
    Q_OBJECT

public:
    explicit RadioPicker(const QList<PickerOption>& options = {}, QWidget* parent = nullptr);

    void setOptions(const QList<PickerOption>& options);
    void setCurrentValue(int value);
    QList<int> values() const;
    QList<QString> titles() const;
    // Chooses the option as a click would (reports it).
    void click(int value);

signals:
    void pickedByUser(int value);

private:
    QVBoxLayout* layout_;
    QButtonGroup* group_;
};

// A value in a box with a pair of step buttons, within a range.
class Stepper : public QFrame {
    Q_OBJECT

public:
    Stepper(int minimum, int maximum, QWidget* parent = nullptr);

    void setValue(int value);
    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // One step up or down as a click would; reports a change only when the value moved.
    void stepUp();
    void stepDown();
    // The field where a number can be typed; Return or leaving the field applies it.
    QLineEdit* field() const { return text_; }

signals:
    void steppedByUser(int value);

private:
    void refresh();
    // Applies the typed number, brought into the range; anything else puts the value back.
    void applyTypedValue();

    int minimum_;
    int maximum_;
    int value_;
    QLineEdit* text_;
    QToolButton* up_;
    QToolButton* down_;
};

// A horizontal slider with whole steps.
class SettingsSlider : public QSlider {
    Q_OBJECT

public:
    SettingsSlider(int minimum, int maximum, QWidget* parent = nullptr);
    void setCurrentValue(int value);

signals:
    void movedByUser(int value);
};

// A small "i" button that shows a help text in a popover while it is toggled on.
class InfoButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit InfoButton(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    bool isPopoverShown() const;
    void setPopoverShown(bool shown);
    QWidget* popover() const { return popover_; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QPointer<QWidget> popover_;
};

// A label with a trailing info button (spacing 4).
QWidget* makeLabelWithInfo(const QString& title, InfoButton* info, QWidget* parent = nullptr);

// A label that never interprets its text as markup.
QLabel* makePlainLabel(const QString& text, QWidget* parent = nullptr);

} // namespace ambrix
