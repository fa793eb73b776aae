/*
 * Builds one fixed-height category row: a tri-state checkbox, the title and an arrow button. It
 * acts on nothing itself; a click on the checkbox is passed to onSelectionChanged, and a click on
 * the arrow or a left-button release on the title is passed to onToggle. Either callback may be
 * unset. setItemEnabled disables the controls and greys the title.
 */
#include "uninstall/UninstallCategoryHeaderView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace ambrix {

UninstallCategoryHeaderView::UninstallCategoryHeaderView(const QString& title, Qt::CheckState state, bool expanded,
                                                         QWidget* parent)
    : QWidget(parent)
    , selectCheckbox_(new QCheckBox(this))
    , titleLabel_(new QLabel(title, this))
    , toggleButton_(new QToolButton(this))
{
    setFixedHeight(rowHeight);
    selectCheckbox_->setTristate(true);
    selectCheckbox_->setCheckState(state);
    selectCheckbox_->setFixedSize(18, 18);
    // Any state but off after a click selects the whole category; the list is rebuilt at once,
    // so the mixed state is only ever shown, never chosen.
    connect(selectCheckbox_, &QCheckBox::clicked, this, [this] {
        if (onSelectionChanged) {
            // The check state is read after the click has advanced it, and any state but unchecked
            // reports true.
            onSelectionChanged(selectCheckbox_->checkState() != Qt::Unchecked);
        }
    });

    // The title is watched by this widget so that releasing the left mouse button on it toggles,
    // like the arrow does.
    titleLabel_->installEventFilter(this);
    toggleButton_->setAutoRaise(true);
    // The arrow is set only here from the expanded flag; the view never flips it itself.
    toggleButton_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggleButton_->setFixedSize(14, 14);
    toggleButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(toggleButton_, &QToolButton::clicked, this, [this] {
        if (onToggle) {
            onToggle();
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(selectCheckbox_);
    layout->addSpacing(6);
    layout->addWidget(titleLabel_);
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addWidget(toggleButton_);
    // Called once here so the title gets its enabled colour from the start.
    setItemEnabled(true);
}

void UninstallCategoryHeaderView::setItemEnabled(bool enabled)
{
    enabled_ = enabled;
    selectCheckbox_->setEnabled(enabled);
    toggleButton_->setEnabled(enabled);
    QPalette colours = titleLabel_->palette();
    // An enabled title uses the secondary placeholder colour; a disabled one takes the palette's
    // disabled text colour.
    colours.setColor(QPalette::WindowText,
                     enabled ? palette().color(QPalette::PlaceholderText)
                             : palette().color(QPalette::Disabled, QPalette::WindowText));
    titleLabel_->setPalette(colours);
}

bool UninstallCategoryHeaderView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleLabel_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (enabled_ && onToggle) {
            onToggle();
        }
        // The release is consumed even while disabled, so a click on the title never reaches the
        // label.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ambrix
