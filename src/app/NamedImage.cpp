/*
 * Draws a named vector image through its drawer callback, scaled to fit and centred inside a
 * target rectangle. Template images, and any image drawn without a valid tint, are drawn directly
 * with the tint or black passed to the drawer. A full-colour image with a valid tint is first
 * rendered off-screen at device resolution and then recoloured: the tint fills every pixel,
 * weighted by the image's alpha.
 */
#include "app/NamedImage.h"

#include <QPainter>

#include <cmath>

namespace ambrix {

NamedImage::NamedImage(QString name, QSizeF size, bool isTemplate, Drawer drawer)
    : name_(std::move(name)), size_(size), isTemplate_(isTemplate), drawer_(std::move(drawer))
{
}

QRectF NamedImage::fittedRect(const QRectF& target) const
{
    // With an empty natural size or an empty target, the whole target is used as is.
    if (size_.isEmpty() || target.isEmpty()) {
        return target;
    }
    // For example, a 20×10 image in a 40×40 target becomes 40×20, placed at y offset 10.
    const QSizeF fitted = size_.scaled(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.center().x() - fitted.width() / 2.0, target.center().y() - fitted.height() / 2.0,
                  fitted.width(), fitted.height());
}

void NamedImage::draw(QPainter& painter, const QRectF& target, const QColor& tint) const
{
    if (isNull() || target.isEmpty()) {
        return;
    }
    const QRectF rect = fittedRect(target);
    if (isTemplate_ || !tint.isValid()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        drawer_(painter, rect, tint.isValid() ? tint : QColor(Qt::black));
        painter.restore();
        return;
    }
    // A tinted full-colour image: render it, then keep only its alpha in the tint colour.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale)));
    QImage image = render(pixels, tint);
    image.setDevicePixelRatio(scale);
    painter.drawImage(rect, image);
}

QImage NamedImage::render(const QSize& pixelSize, const QColor& tint) const
{
    if (isNull() || pixelSize.isEmpty()) {
        return QImage();
    }
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = fittedRect(QRectF(QPointF(0, 0), QSizeF(pixelSize)));
        drawer_(painter, rect, isTemplate_ && tint.isValid() ? tint : QColor(Qt::black));
        if (!isTemplate_ && tint.isValid()) {
            // SourceIn keeps the image's alpha and replaces its colour with the tint.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), tint);
        }
    }
    return image;
}

} // namespace ambrix
