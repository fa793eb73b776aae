#include "uninstall/ElidedLabel.h"

#include <QPainter>

namespace ambrix {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , mode_(mode)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text_, mode_, width());
}

void ElidedLabel::setColorRole(QPalette::ColorRole role)
{
    role_ = role;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, role_);
    painter.setPen(colour);
    painter.drawText(rect(), int(alignment_), shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent*)
{
    setToolTip(shownText() == text_ ? QString() : text_);
}

} // namespace ambrix
