#include "controls/NonAnimatingTextLayer.h"

#include "app/BoxBlur.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ambrix {

namespace {

Qt::TextElideMode elideMode(NonAnimatingTextLayer::TruncationMode mode)
{
    switch (mode) {
    case NonAnimatingTextLayer::TruncationMode::start: return Qt::ElideLeft;
    case NonAnimatingTextLayer::TruncationMode::middle: return Qt::ElideMiddle;
    case NonAnimatingTextLayer::TruncationMode::end: return Qt::ElideRight;
    case NonAnimatingTextLayer::TruncationMode::none: return Qt::ElideNone;
    }
    return Qt::ElideNone;
}

} // namespace

void NonAnimatingTextLayer::changed()
{
    cache_ = QImage();
    if (needsDisplay_) {
        needsDisplay_();
    }
}

void NonAnimatingTextLayer::setString(const QString& string)
{
    if (string != string_) {
        string_ = string;
        changed();
    }
}

void NonAnimatingTextLayer::setFont(const QFont& font)
{
    if (font != font_) {
        font_ = font;
        changed();
    }
}

void NonAnimatingTextLayer::setForegroundColor(const QColor& color)
{
    if (color != foregroundColor_) {
        foregroundColor_ = color;
        changed();
    }
}

void NonAnimatingTextLayer::setAlignment(Qt::Alignment alignment)
{
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment != alignment_) {
        alignment_ = alignment;
        changed();
    }
}

void NonAnimatingTextLayer::setTruncationMode(TruncationMode mode)
{
    if (mode != truncation_) {
        truncation_ = mode;
        changed();
    }
}

void NonAnimatingTextLayer::setWrapped(bool wrapped)
{
    if (wrapped != wrapped_) {
        wrapped_ = wrapped;
        changed();
    }
}

void NonAnimatingTextLayer::setShadow(std::optional<LabelShadow> shadow)
{
    const bool same = shadow.has_value() == shadow_.has_value() &&
                      (!shadow || (shadow->color == shadow_->color && shadow->blurRadius == shadow_->blurRadius &&
                                   shadow->offset == shadow_->offset));
    if (!same) {
        shadow_ = std::move(shadow);
        changed();
    }
}

void NonAnimatingTextLayer::setContentsScale(qreal scale)
{
    scale = std::max<qreal>(scale, 1.0);
    if (scale != contentsScale_) {
        contentsScale_ = scale;
        changed();
    }
}

void NonAnimatingTextLayer::setFrame(const QRectF& frame)
{
    if (frame == frame_) {
        return;
    }
    const bool resized = frame.size() != frame_.size();
    frame_ = frame;
    if (resized) {
        cache_ = QImage();
    }
    if (needsDisplay_) {
        needsDisplay_();
    }
}

void NonAnimatingTextLayer::setHidden(bool hidden)
{
    if (hidden != hidden_) {
        hidden_ = hidden;
        if (needsDisplay_) {
            needsDisplay_();
        }
    }
}

qreal NonAnimatingTextLayer::lineHeight() const
{
    return std::ceil(QFontMetricsF(font_).height());
}

QString NonAnimatingTextLayer::displayedString() const
{
    if (wrapped_ || truncation_ == TruncationMode::none) {
        return string_;
    }
    return QFontMetricsF(font_).elidedText(string_, elideMode(truncation_), frame_.width());
}

qreal NonAnimatingTextLayer::shadowMargin() const
{
    if (!shadow_) {
        return 0.0;
    }
    return std::ceil(shadow_->blurRadius + std::max(std::abs(shadow_->offset.x()), std::abs(shadow_->offset.y())));
}

QImage NonAnimatingTextLayer::render(qreal scale) const
{
    const qreal margin = shadowMargin();
    const QSizeF size = frame_.size() + QSizeF(2 * margin, 2 * margin);
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    const QRectF textRect(QPointF(margin, margin), frame_.size());
    const int flags = int(alignment_) | Qt::AlignTop | (wrapped_ ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QString text = displayedString();
    const auto drawText = [&](QImage& target, const QRectF& rect, const QColor& color) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font_);
        painter.setPen(color);
        painter.drawText(rect, flags, text);
    };
    if (shadow_ && shadow_->color.alpha() > 0) {
        QImage shade(pixels, QImage::Format_ARGB32_Premultiplied);
        shade.fill(Qt::transparent);
        shade.setDevicePixelRatio(scale);
        drawText(shade, textRect.translated(shadow_->qtOffset()), shadow_->color);
        const int radius = int(std::lround(shadow_->blurRadius * scale / 2.0));
        boxBlur(shade, {radius, radius, radius}, BlurEdges::transparent);
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), shade);
    }
    drawText(image, textRect, foregroundColor_);
    return image;
}

void NonAnimatingTextLayer::paint(QPainter& painter) const
{
    if (hidden_ || string_.isEmpty() || frame_.width() <= 0 || frame_.height() <= 0) {
        return;
    }
    const qreal deviceScale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = std::max({contentsScale_, deviceScale, 1.0});
    if (cache_.isNull() || cache_.devicePixelRatio() != scale) {
        cache_ = render(scale);
    }
    const qreal margin = shadowMargin();
    painter.drawImage(frame_.topLeft() - QPointF(margin, margin), cache_);
}

} // namespace ambrix
