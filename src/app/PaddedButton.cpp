#include "app/PaddedButton.h"

#include <QPalette>

namespace ambrix {

PaddedButton::PaddedButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
}

void PaddedButton::setContentPadding(const QMargins& padding)
{
    padding_ = padding;
    updateGeometry();
}

void PaddedButton::setAccented(bool accented)
{
    QPalette colours = palette();
    if (accented) {
        colours.setColor(QPalette::Button, colours.color(QPalette::Highlight));
        colours.setColor(QPalette::ButtonText, Qt::white);
    } else {
        colours = QPalette();
    }
    setPalette(colours);
    setAutoFillBackground(accented);
}

QSize PaddedButton::sizeHint() const
{
    return QPushButton::sizeHint() + QSize(padding_.left() + padding_.right(), padding_.top() + padding_.bottom());
}

QSize PaddedButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint() + QSize(padding_.left() + padding_.right(), padding_.top() + padding_.bottom());
}

} // namespace ambrix
