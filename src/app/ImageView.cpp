/*
 * A widget that keeps a named image and an optional tint, repaints when either changes, and leaves
 * the drawing itself to NamedImage.
 */
#include "app/ImageView.h"

#include <QPainter>

namespace ambrix {

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ImageView::setImage(const NamedImage& image)
{
    image_ = image;
    update();
}

void ImageView::setTintColor(std::optional<QColor> tint)
{
    tint_ = tint;
    update();
}

QColor ImageView::defaultTemplateColor()
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.85f);
}

void ImageView::paintEvent(QPaintEvent*)
{
    // A null image draws nothing, and no painter is opened for it.
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With no tint, a template image falls back to white at 85% alpha. Any other image receives an
    // invalid colour.
    QColor tint = tint_.value_or(QColor());
    if (!tint.isValid() && image_.isTemplate()) {
        tint = defaultTemplateColor();
    }
    image_.draw(painter, QRectF(rect()), tint);
}

} // namespace ambrix
