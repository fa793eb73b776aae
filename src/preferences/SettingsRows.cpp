/*
 * Builds the shared preference widgets and their layout rules. CustomForm is a scroll area whose
 * content column holds SettingsSections. Each section lays its rows out in a box that SectionBox
 * paints, reading the section's row list to place separator lines. Rows place a label column and a
 * trailing control. Controls emit their …ByUser signals only from user actions, while their
 * setters block signals with QSignalBlocker. Size changes flow upward: a layout request on the
 * form's content makes the form call updateGeometry, and its size hints add the frame margins to
 * the content's own hint.
 */
#include "preferences/SettingsRows.h"

#include "preferences/PreferencesArtwork.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

// Window text at 55% opacity, so secondary text follows the palette in both light and dark themes.
QColor secondaryText(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55f);
    return color;
}

} // namespace

QLabel* makePlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The format is set before the text, so a string containing tags is shown literally rather
    // than parsed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// MARK: CustomForm

CustomForm::CustomForm(QWidget* parent) : QScrollArea(parent), content_(new QWidget), column_(new QVBoxLayout(content_))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll bars are always off, and the content is resized to the viewport, so the content's
    // width always equals the form's width and only its height varies.
    setWidgetResizable(true);
    // The content's background shows through: the form draws no scroll background of its own.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // Section spacing is 12; the form's inner margins are 20 on the sides, 12 at the top and 16 at
    // the bottom.
    column_->setContentsMargins(20, 12, 20, 16);
    column_->setSpacing(12);
    setWidget(content_);
    // Watching the content lets the form see LayoutRequest events that would otherwise stop at the
    // content widget.
    content_->installEventFilter(this);
}

bool CustomForm::eventFilter(QObject* watched, QEvent* event)
{
    // A row shown, hidden or resized changes the form's own size: the page's layout (and so the
    // window's fitting) must ask again rather than keep the cached height.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

SettingsSection* CustomForm::addSection(const QString& header)
{
    // The section is parented to the content widget and added to its column, and updateGeometry
    // makes the new height count at once.
    auto* section = new SettingsSection(header, content_);
    column_->addWidget(section);
    sections_.append(section);
    updateGeometry();
    return section;
}

QSize CustomForm::sizeHint() const
{
    // The content's hint plus the scroll area's own margins; for example, content 400 × 300 with
    // zero margins gives 400 × 300.
    const QSize content = content_->sizeHint();
    const QMargins margins = contentsMargins();
    return {content.width() + margins.left() + margins.right(), content.height() + margins.top() + margins.bottom()};
}

int CustomForm::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The content is measured at the width left inside the margins, so wrapped labels get their
    // real height; without height-for-width its plain hint height is used.
    const int inner = width - margins.left() - margins.right();
    const int content = content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
    return content + margins.top() + margins.bottom();
}

QSize CustomForm::minimumSizeHint() const
{
    // Zero lets the window shrink the form freely; the fitted height comes from sizeHint and
    // heightForWidth instead.
    return {0, 0};
}

// MARK: SettingsSection

// The rounded background of a section, with a line between two visible rows.
class SectionBox : public QFrame {
public:
    SectionBox(SettingsSection* section, QWidget* parent) : QFrame(parent), section_(section) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
        QColor stroke = palette().color(QPalette::WindowText);
        stroke.setAlphaF(0.10f);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(fill);
        // The half-pixel inset puts the 1-pixel stroke on pixel centers so the rounded edge stays
        // crisp; the fill is at 5% opacity and the stroke at 10%.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        bool first = true;
        // A line is drawn above each visible row except the first visible one; for example, with
        // rows A hidden, B and C visible, one line is drawn, above C.
        for (QWidget* row : section_->rows_) {
            if (!row->isVisible()) {
                continue;
            }
            if (!first) {
                // The row's top edge minus half a pixel, inset 12 from both sides of the box; rows
                // touch because the box layout has no spacing.
                const qreal y = row->geometry().top() - 0.5;
                painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
            }
            first = false;
        }
    }

private:
    // Read only for its rows_ list, which the friend declaration opens to this class.
    SettingsSection* section_;
};

SettingsSection::SettingsSection(const QString& header, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    header_ = makePlainLabel(header, this);
    QFont font = header_->font();
    font.setBold(true);
    header_->setFont(font);
    header_->setContentsMargins(4, 0, 0, 0);
    // An empty header hides the label, so the header takes no height.
    header_->setVisible(!header.isEmpty());
    layout->addWidget(header_);
    box_ = new SectionBox(this, this);
    boxLayout_ = new QVBoxLayout(box_);
    // Spacing 0 keeps rows flush, so each separator line falls on the boundary between two rows.
    boxLayout_->setContentsMargins(12, 2, 12, 2);
    boxLayout_->setSpacing(0);
    layout->addWidget(box_);
}

QString SettingsSection::header() const
{
    return header_->text();
}

void SettingsSection::setHeader(const QString& header)
{
    header_->setText(header);
    header_->setVisible(!header.isEmpty());
}

void SettingsSection::addRow(QWidget* row)
{
    // Reparenting into the box is needed before the row can join the box layout.
    row->setParent(box_);
    // A row's minimum is raised to at least 32; a larger minimum it already has is kept.
    row->setMinimumHeight(std::max(row->minimumHeight(), 32));
    boxLayout_->addWidget(row);
    // rows_ keeps layout order, which the separator drawing in SectionBox relies on.
    rows_.append(row);
}

// MARK: SettingsSwitch

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // clicked comes from a user press or click() but not from setChecked, so setOn alone never
    // reaches toggledByUser.
    connect(this, &QAbstractButton::clicked, this, [this](bool on) { emit toggledByUser(on); });
}

void SettingsSwitch::setOn(bool on)
{
    // Blocks toggled as well, so a refresh from a stored value sends nothing.
    const QSignalBlocker blocker(this);
    setChecked(on);
}

QSize SettingsSwitch::sizeHint() const
{
    return {26, 15};
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the 26 × 15 hint, the track spans 0.5 to 25.5 and is 14 tall, so the knob is 12: on at
    // x 12.5, off at x 1.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor on = palette().color(QPalette::Highlight);
    // Off is a mid-tone track: at least 3:1 against a light page and against the guide's dark card.
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.45f);
    QColor fill = isChecked() ? on : off;
    if (!isEnabled()) {
        // Disabled scales the fill's existing alpha: the opaque highlight becomes 0.45, and the
        // 0.45 off track becomes about 0.2.
        fill.setAlphaF(fill.alphaF() * 0.45f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 2;
    const qreal x = isChecked() ? track.right() - knob - 1 : track.left() + 1;
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(235, 235, 235));
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

// MARK: RowIcon

RowIcon::RowIcon(const QString& name, QWidget* parent) : QWidget(parent), name_(name)
{
    setFixedSize(20, 20);
}

void RowIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawing is left to PreferencesArtwork, keyed by the icon's name.
    PreferencesArtwork::drawRowIcon(painter, QRectF(rect()), name_);
}

// MARK: SettingsRow

SettingsRow::SettingsRow(const QString& title, QWidget* content, QWidget* parent) : SettingsRow(title, QString(), content, parent)
{
}

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, QWidget* content, QWidget* parent) : QWidget(parent)
{
    title_ = makePlainLabel(title, this);
    // subtitle_ must exist before build runs, because build adds it under the label; without a
    // subtitle it stays null.
    if (!subtitle.isEmpty()) {
        subtitle_ = makePlainLabel(subtitle, this);
        subtitle_->setWordWrap(true);
        QFont font = subtitle_->font();
        // The subtitle is 85% of the label font's point size.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        subtitle_->setFont(font);
        QPalette palette = subtitle_->palette();
        palette.setColor(QPalette::WindowText, secondaryText(this));
        subtitle_->setPalette(palette);
    }
    build(title_, content);
}

SettingsRow::SettingsRow(QWidget* label, QWidget* content, QWidget* parent) : QWidget(parent)
{
    // This form leaves title_ null, so title() returns an empty string for a widget label.
    build(label, content);
}

void SettingsRow::build(QWidget* label, QWidget* content)
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 4, 0, 4);
    layout_->setSpacing(12);
    labelColumn_ = new QVBoxLayout;
    labelColumn_->setSpacing(2);
    label->setParent(this);
    labelColumn_->addWidget(label);
    if (subtitle_) {
        labelColumn_->addWidget(subtitle_);
    }
    // Stretch 1 on the label column pushes the control to the trailing edge.
    layout_->addLayout(labelColumn_, 1);
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout_->addWidget(content_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

QString SettingsRow::title() const
{
    return title_ ? title_->text() : QString();
}

void SettingsRow::setContent(QWidget* content)
{
    // The old control leaves the layout, is hidden at once and is deleted later from the event
    // loop; passing null leaves the row without a control.
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout_->addWidget(content_, 0, Qt::AlignRight | Qt::AlignVCenter);
        content_->show();
    }
}

QLabel* SettingsRow::noteLabel()
{
    // Created on first use, hidden, and added under the title and any subtitle; the caller shows
    // it after setting text.
    if (!note_) {
        note_ = makePlainLabel(QString(), this);
        note_->setWordWrap(true);
        QFont font = note_->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        note_->setFont(font);
        note_->hide();
        labelColumn_->addWidget(note_);
    }
    return note_;
}

// MARK: PlacardToggle

PlacardToggle::PlacardToggle(const QString& icon, const QString& label, bool disabled, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    // 14 between icon and label, less the icon's own trailing -6 and leading -2 offsets.
    layout->setSpacing(8);
    icon_ = new RowIcon(icon, this);
    label_ = makePlainLabel(label, this);
    label_->setWordWrap(true);
    switch_ = new SettingsSwitch(this);
    // Top alignment keeps the icon by the first line when the label wraps.
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
    layout->addWidget(switch_, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Only the switch and label are disabled; the icon never is.
    setSwitchDisabled(disabled);
    // Forwards the switch's user signal unchanged, so setOn stays silent here too.
    connect(switch_, &SettingsSwitch::toggledByUser, this, &PlacardToggle::toggledByUser);
}

void PlacardToggle::setSwitchDisabled(bool disabled)
{
    switch_->setEnabled(!disabled);
    label_->setEnabled(!disabled);
}

// MARK: SettingsCell

SettingsCell::SettingsCell(const QString& title, const QString& subtitle, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    layout->addWidget(new RowIcon(icon, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = makePlainLabel(title, this);
    title_->setWordWrap(true);
    column->addWidget(title_);
    // Unlike SettingsRow, the subtitle keeps the title's font size and differs only in color.
    if (!subtitle.isEmpty()) {
        subtitle_ = makePlainLabel(subtitle, this);
        subtitle_->setWordWrap(true);
        QPalette palette = subtitle_->palette();
        palette.setColor(QPalette::WindowText, secondaryText(this));
        subtitle_->setPalette(palette);
        column->addWidget(subtitle_);
    }
    layout->addLayout(column, 1);
}

QString SettingsCell::title() const
{
    // title_ always exists; only subtitle_ may be null.
    return title_->text();
}

QString SettingsCell::subtitle() const
{
    return subtitle_ ? subtitle_->text() : QString();
}

// MARK: MenuPicker

namespace {

// One past Qt::UserRole, which QComboBox uses for each item's value, so the detail never
// overwrites the value.
constexpr int kDetailRole = Qt::UserRole + 1;

// The open menu shows a choice's detail after its title ("Four Fingers — System default"); the
// closed picker shows the title alone, so that it keeps to the width of its titles.
class PickerItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (isSeparator(index)) {
            QColor line = option.palette.color(QPalette::WindowText);
            line.setAlphaF(0.2f);
            // A separator is a 20%-opacity line through the row's middle, inset 6 on each side, in
            // a row 7 tall.
            const int y = option.rect.center().y();
            painter->setPen(line);
            painter->drawLine(option.rect.left() + 6, y, option.rect.right() - 6, y);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (isSeparator(index)) {
            return {0, 7};
        }
        return QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // QComboBox::insertSeparator marks its separators this way.
    static bool isSeparator(const QModelIndex& index)
    {
        return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The menu's items are painted through this, so only the open menu gains the detail; the
        // closed box shows the item text alone.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString detail = index.data(kDetailRole).toString();
        if (!detail.isEmpty()) {
            option->text += QStringLiteral("  —  ") + detail;
        }
    }
};

} // namespace

MenuPicker::MenuPicker(const QList<PickerOption>& options, QWidget* parent) : QComboBox(parent)
{
    // The closed box's width follows its titles, because details are not part of the item text.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setItemDelegate(new PickerItemDelegate(this));
    setOptions(options);
    // activated fires only for a user's choice; a separator has no value, so it reports nothing.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant value = itemData(index);
        if (value.isValid()) {
            emit pickedByUser(value.toInt());
        }
    });
}

void MenuPicker::setOptions(const QList<PickerOption>& options)
{
    // Blocks currentIndexChanged from clear() and addItem while the list is rebuilt.
    const QSignalBlocker blocker(this);
    clear();
    for (const PickerOption& option : options) {
        addItem(option.title, option.value);
        if (!option.detail.isEmpty()) {
            // count() - 1 is the item just added.
            setItemData(count() - 1, option.detail, kDetailRole);
        }
    }
    // The open menu is as wide as its widest choice with its detail.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 8);
}

void MenuPicker::addSeparatorAfter(int index)
{
    const QSignalBlocker blocker(this);
    // Later items move down by one index, but lookups go by value through findData, so values
    // still match.
    insertSeparator(index + 1);
}

void MenuPicker::setCurrentValue(int value)
{
    const QSignalBlocker blocker(this);
    // -1 when no item holds the value, which clears the selection.
    const int index = findData(value);
    setCurrentIndex(index);
}

int MenuPicker::currentValue() const
{
    // With no current item, currentData is invalid and this returns 0.
    return currentData().toInt();
}

QList<int> MenuPicker::values() const
{
    QList<int> result;
    for (int i = 0; i < count(); ++i) {
        // Separators hold no value and are skipped.
        if (itemData(i).isValid()) {
            result.append(itemData(i).toInt());
        }
    }
    return result;
}

// MARK: RadioPicker

RadioPicker::RadioPicker(const QList<PickerOption>& options, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), group_(new QButtonGroup(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    setOptions(options);
    // A button's id is its option's value, so idClicked delivers the value directly.
    connect(group_, &QButtonGroup::idClicked, this, &RadioPicker::pickedByUser);
}

void RadioPicker::setOptions(const QList<PickerOption>& options)
{
    // Old buttons are removed and deleted before the new options are added.
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    for (const PickerOption& option : options) {
        auto* button = new QRadioButton(option.title, this);
        group_->addButton(button, option.value);
        layout_->addWidget(button);
    }
}

void RadioPicker::setCurrentValue(int value)
{
    // An unknown value leaves the current check as it is.
    if (QAbstractButton* button = group_->button(value)) {
        // Blocks the group's signals only; the button's own toggled still fires.
        const QSignalBlocker blocker(group_);
        button->setChecked(true);
    }
}

QList<int> RadioPicker::values() const
{
    QList<int> result;
    for (QAbstractButton* button : group_->buttons()) {
        result.append(group_->id(button));
    }
    return result;
}

QList<QString> RadioPicker::titles() const
{
    QList<QString> result;
    for (QAbstractButton* button : group_->buttons()) {
        result.append(button->text());
    }
    return result;
}

void RadioPicker::click(int value)
{
    if (QAbstractButton* button = group_->button(value)) {
        // A real click, so it passes through idClicked to pickedByUser.
        button->click();
    }
}

// MARK: Stepper

Stepper::Stepper(int minimum, int maximum, QWidget* parent)
    : QFrame(parent), minimum_(minimum), maximum_(maximum), value_(minimum)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 2, 1);
    layout->setSpacing(0);
    text_ = new QLineEdit(this);
    text_->setFixedWidth(32);
    text_->setAlignment(Qt::AlignCenter);
    text_->setFrame(false);
    // Three characters plus the validator allow 0 to 999; for example, with range 1 to 500, typing
    // 999 applies 500.
    text_->setMaxLength(3);
    // Digits only; a number outside the range is brought into it when applied.
    text_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), text_));
    text_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        button->setAutoRaise(true);
        button->setFixedSize(16, 11);
        buttons->addWidget(button);
    }
    layout->addWidget(text_);
    layout->addLayout(buttons);
    // The selector spells the namespaced class as ambrix--Stepper, standing for ambrix::Stepper in
    // style sheet syntax.
    setStyleSheet(QStringLiteral("ambrix--Stepper { border: 0.8px solid rgba(128,128,128,0.35); border-radius: 6px; }"));
    connect(up_, &QToolButton::clicked, this, &Stepper::stepUp);
    connect(down_, &QToolButton::clicked, this, &Stepper::stepDown);
    // Return and losing the focus both finish an edit.
    connect(text_, &QLineEdit::editingFinished, this, &Stepper::applyTypedValue);
    refresh();
}

void Stepper::setValue(int value)
{
    // Clamped and silent; for example, with range 1 to 10, setValue(15) shows 10.
    value_ = std::clamp(value, minimum_, maximum_);
    refresh();
}

void Stepper::stepUp()
{
    // At the bound nothing changes and nothing is reported; refresh has disabled that button
    // already.
    if (value_ < maximum_) {
        ++value_;
        refresh();
        emit steppedByUser(value_);
    }
}

void Stepper::stepDown()
{
    if (value_ > minimum_) {
        --value_;
        refresh();
        emit steppedByUser(value_);
    }
}

void Stepper::applyTypedValue()
{
    bool ok = false;
    const int typed = text_->text().toInt(&ok);
    // Empty text fails the conversion and refresh restores the current value.
    if (!ok) {
        refresh();
        return;
    }
    const int value = std::clamp(typed, minimum_, maximum_);
    // The comparison is made after clamping: typing "007" while the value is 7 sends nothing but
    // rewrites the text as "7".
    const bool changed = value != value_;
    value_ = value;
    refresh();
    if (changed) {
        emit steppedByUser(value_);
    }
}

void Stepper::refresh()
{
    text_->setText(QString::number(value_));
    // Each step button is enabled only while a step in its direction stays in range.
    up_->setEnabled(value_ < maximum_);
    down_->setEnabled(value_ > minimum_);
}

// MARK: SettingsSlider

SettingsSlider::SettingsSlider(int minimum, int maximum, QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setMinimumWidth(140);
    // valueChanged also fires on programmatic changes, which is why setCurrentValue blocks
    // signals.
    connect(this, &QSlider::valueChanged, this, &SettingsSlider::movedByUser);
}

void SettingsSlider::setCurrentValue(int value)
{
    const QSignalBlocker blocker(this);
    setValue(value);
}

// MARK: InfoButton

InfoButton::InfoButton(const QString& text, QWidget* parent) : QAbstractButton(parent), text_(text)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Each click flips the popover between shown and closed.
    connect(this, &QAbstractButton::clicked, this, [this] { setPopoverShown(!isPopoverShown()); });
}

bool InfoButton::isPopoverShown() const
{
    // popover_ is a QPointer, so it becomes null once the popover is deleted on close and the next
    // show builds a new one.
    return popover_ && popover_->isVisible();
}

void InfoButton::setPopoverShown(bool shown)
{
    if (!shown) {
        if (popover_) {
            popover_->close();
        }
        return;
    }
    if (!popover_) {
        // A Qt::Popup closes on a click outside it; WA_DeleteOnClose then deletes it.
        auto* popover = new QFrame(this, Qt::Popup);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popover);
        layout->setContentsMargins(12, 10, 12, 10);
        QLabel* label = makePlainLabel(text_, popover);
        label->setWordWrap(true);
        // 260 pixels caps the width so long help text wraps.
        label->setMaximumWidth(260);
        layout->addWidget(label);
        popover_ = popover;
    }
    // Sized first, since the placement below uses its width and height.
    popover_->adjustSize();
    // The arrow edge is the popover's bottom: it stands above the button.
    const QPoint anchor = mapToGlobal(QPoint(width() / 2, 0));
    // Centered over the button, 4 pixels above its top; for example, a 16-wide button at global
    // (100, 200) with a 200 × 60 popover gives (8, 136).
    popover_->move(anchor.x() - popover_->width() / 2, anchor.y() - popover_->height() - 4);
    popover_->show();
}

void InfoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = secondaryText(this);
    const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(color, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    QFont font = painter.font();
    // For the 16 × 16 hint, the circle is 13 tall and the "i" is 9 pixels.
    font.setPixelSize(int(circle.height() * 0.7));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(circle, Qt::AlignCenter, QStringLiteral("i"));
}

QWidget* makeLabelWithInfo(const QString& title, InfoButton* info, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(makePlainLabel(title, widget));
    info->setParent(widget);
    layout->addWidget(info);
    // The trailing stretch keeps the label and button together at the leading side.
    layout->addStretch(1);
    return widget;
}

} // namespace ambrix
