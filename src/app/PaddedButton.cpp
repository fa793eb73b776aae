#include "app/PaddedButton.h"

#include <QEvent>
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

QColor PaddedButton::accentColor()
{
    return {8, 108, 226};
}

void PaddedButton::setAccented(bool accented)
{
    accented_ = accented;
    applyAccent();
}

void PaddedButton::applyAccent()
{
    if (!accented_) {
        styledForDarkWindow_.reset();
        setStyleSheet(QString());
        return;
    }
    // A fixed accent rather than the palette's highlight, which Qt's styles lighten into a pale
    // blue: white on it reads at 4.9:1 and it stands at 4.3:1 against a light window. A dark
    // window gets a light rim, so the button's edge stays at 3:1 or more there too.
    // The window's colour, not the button's own (which the style sheet sets to the accent).
    const QWidget* host = parentWidget() ? parentWidget() : this;
    const bool darkWindow = host->palette().color(QPalette::Window).lightness() < 128;
    // The style sheet itself changes the palette: restyle only when the window's side changed.
    if (styledForDarkWindow_ == darkWindow) {
        return;
    }
    styledForDarkWindow_ = darkWindow;
    const QColor accent = accentColor();
    const QColor rim = darkWindow ? QColor(120, 175, 255) : accent;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: 1px solid %2; border-radius: 6px;"
                                 " padding: 3px 8px; }"
                                 "QPushButton:pressed { background: %3; }"
                                 "QPushButton:disabled { background: %4; color: rgba(255,255,255,0.75); border-color: %4; }")
                      .arg(accent.name(), rim.name(), accent.darker(120).name(),
                           QColor(accent.red(), accent.green(), accent.blue(), 110).name(QColor::HexArgb)));
}

void PaddedButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && accented_) {
        applyAccent();
    }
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
