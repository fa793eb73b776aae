/*
 * Shows a named asset picture as a fixed-size square widget, optionally tinted by multiplying its
 * colours with a given colour. Each paint calls renderedImage at the screen's pixel ratio and
 * draws the result centred at the logical size, so setMultiply only has to schedule a repaint. A
 * name that renders to nothing gives a transparent square instead of a null image.
 */
#include "app/CustomImage.h"

#include "app/AssetCatalog.h"

#include <QPainter>

#include <cmath>

namespace ambrix {

CustomImage::CustomImage(const QString& name, qreal size, const QColor& color, bool isMultiply, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color), isMultiply_(isMultiply)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CustomImage::setMultiply(bool multiply)
{
    isMultiply_ = multiply;
    update();
}

QSize CustomImage::sizeHint() const
{
    // Rounded up so a fractional size such as 20.5 asks for 21 pixels and the picture is never cut
    // off.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

QImage CustomImage::renderedImage(qreal scale) const
{
    // At least one pixel, so a zero size still gives a valid image; size 20 at scale 2 renders 40
    // × 40.
    const int side = std::max(1, int(std::ceil(size_ * scale)));
    const QImage picture = AssetCatalog::image(name_).render(QSize(side, side));
    if (picture.isNull()) {
        QImage empty(side, side, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    if (!isMultiply_) {
        return picture;
    }
    // Multiply every colour by `color`, then keep the picture's own coverage.
    QImage result = picture;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(result.rect(), color_);
    // The multiply fill also paints where the picture is transparent, so DestinationIn keeps the
    // result only where the original picture has coverage.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, picture);
    painter.end();
    return result;
}

void CustomImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal scale = devicePixelRatioF();
    QImage image = renderedImage(scale);
    // With the ratio set, the image measures size_ in points, matching the frame it is drawn into.
    image.setDevicePixelRatio(scale);
    // Centred, so a widget laid out larger than its size hint keeps the picture in the middle.
    const QRectF frame(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
    painter.drawImage(frame, image);
}

} // namespace ambrix
