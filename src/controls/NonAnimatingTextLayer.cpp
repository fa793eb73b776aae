#include "controls/NonAnimatingTextLayer.h"

#include "app/BoxBlur.h"
#include "platform/dispatch/DispatchQueue.h"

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

// Qt's elision steps by user-perceived characters, but after a letter of an Indic or Thai script
// it takes the emoji that follow for that script's text and may step between the halves of a
// surrogate pair (in the middle of a title cut in the middle): the half left over is dropped.
void dropHalfPairs(QString& text)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            text[kept++] = unit;
            text[kept++] = text.at(++i);
        } else if (!unit.isSurrogate()) {
            text[kept++] = unit;
        }
    }
    text.truncate(kept);
}

// The picture without its transparent rows and columns, with a transparent rim kept, and where
// the rest sat in the frame's picture as its offset (QImage::offset, in device pixels, added to
// the picture's own).
QImage cropped(const QImage& image)
{
    // A title spans its whole cell while its text is mostly much narrower: every paint under a
    // turn or a scale would sample the empty rest. The rim of transparent pixels keeps the
    // smooth transform's edges as they were, and the offset is a whole number of pixels, so the
    // picture lands on the same pixels.
    constexpr int rim = 2;
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(line[first]) == 0) {
            ++first;
        }
        if (first == image.width()) {
            continue;
        }
        int last = image.width() - 1;
        while (last > first && qAlpha(line[last]) == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) {
        // Nothing drawn: one transparent pixel keeps the picture (and its scale) cached.
        QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        empty.setDevicePixelRatio(image.devicePixelRatio());
        return empty;
    }
    const QRect kept = QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-rim, -rim, rim, rim) & image.rect();
    if (kept == image.rect()) {
        return image;
    }
    QImage part = image.copy(kept);
    part.setDevicePixelRatio(image.devicePixelRatio());
    part.setOffset(image.offset() + kept.topLeft());
    return part;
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
    QString shown = QFontMetricsF(font_).elidedText(string_, elideMode(truncation_), frame_.width());
    if (shown != string_) {
        dropHalfPairs(shown);
    }
    return shown;
}

qreal NonAnimatingTextLayer::shadowMargin() const
{
    if (!shadow_) {
        return 0.0;
    }
    return std::ceil(shadow_->blurRadius + std::max(std::abs(shadow_->offset.x()), std::abs(shadow_->offset.y())));
}

NonAnimatingTextLayer::Draft NonAnimatingTextLayer::draft(qreal scale) const
{
    const qreal margin = shadowMargin();
    Draft draft;
    draft.text = displayedString();
    // A single line is drawn into a picture only as wide as its text (and the shadow's margin)
    // instead of the whole frame, which for a title is mostly empty: a third of the pixels to
    // clear, blur and crop. The picture starts on a whole device pixel, so the text lands on
    // the same pixels as in a picture of the whole frame; the start is its offset.
    qreal left = 0.0;
    qreal width = frame_.width();
    if (!wrapped_) {
        // Ink may reach a little past the advance (overhangs, antialiasing).
        constexpr qreal slop = 4.0;
        const qreal advance = std::min(frame_.width(), QFontMetricsF(font_).horizontalAdvance(draft.text));
        qreal textLeft = 0.0;
        if (alignment_ & Qt::AlignHCenter) {
            textLeft = (frame_.width() - advance) / 2.0;
        } else if (alignment_ & Qt::AlignRight) {
            textLeft = frame_.width() - advance;
        }
        left = std::max(0.0, std::floor((textLeft - slop) * scale) / scale);
        width = std::min(frame_.width(), textLeft + advance + slop) - left;
    }
    const QSizeF size(width + 2 * margin, frame_.height() + 2 * margin);
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    draft.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    draft.image.fill(Qt::transparent);
    draft.image.setDevicePixelRatio(scale);
    draft.image.setOffset(QPoint(int(std::lround(left * scale)), 0));
    draft.textRect = QRectF(QPointF(margin - left, margin), frame_.size());
    if (shadow_ && shadow_->color.alpha() > 0) {
        // The shadow is the text drawn first in the shadow's colour and blurred; the text then
        // goes over it.
        drawText(draft.image, draft.textRect.translated(shadow_->qtOffset()), shadow_->color, draft.text);
        draft.blurRadius = int(std::lround(shadow_->blurRadius * scale / 2.0));
    }
    return draft;
}

void NonAnimatingTextLayer::blurShadow(Draft& draft)
{
    if (draft.blurRadius > 0) {
        boxBlur(draft.image, {draft.blurRadius, draft.blurRadius, draft.blurRadius}, BlurEdges::transparent);
    }
}

QImage NonAnimatingTextLayer::finish(Draft&& draft) const
{
    drawText(draft.image, draft.textRect, foregroundColor_, draft.text);
    return cropped(draft.image);
}

void NonAnimatingTextLayer::drawText(QImage& target, const QRectF& rect, const QColor& color, const QString& text) const
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color);
    painter.drawText(rect, int(alignment_) | Qt::AlignTop | (wrapped_ ? Qt::TextWordWrap : Qt::TextSingleLine), text);
}

QImage NonAnimatingTextLayer::render(qreal scale) const
{
    Draft picture = draft(scale);
    blurShadow(picture);
    return finish(std::move(picture));
}

qreal NonAnimatingTextLayer::paintScale(qreal deviceScale) const
{
    if (hidden_ || string_.isEmpty() || frame_.width() <= 0 || frame_.height() <= 0) {
        return 0;
    }
    return std::max({contentsScale_, deviceScale, 1.0});
}

void NonAnimatingTextLayer::preparePictures(const std::vector<const NonAnimatingTextLayer*>& layers, qreal deviceScale)
{
    std::vector<std::pair<const NonAnimatingTextLayer*, Draft>> jobs;
    jobs.reserve(layers.size());
    for (const NonAnimatingTextLayer* layer : layers) {
        const qreal scale = layer ? layer->paintScale(deviceScale) : 0;
        if (scale > 0 && (layer->cache_.isNull() || layer->cache_.devicePixelRatio() != scale)) {
            jobs.emplace_back(layer, layer->draft(scale));
        }
    }
    // Only the blur goes to other threads: Qt lays out and draws text under one lock for the
    // whole process, so text drawn side by side would only wait for each other.
    platform::DispatchQueue::concurrentPerform(jobs.size(), [&jobs](std::size_t i) { blurShadow(jobs[i].second); });
    for (auto& [layer, picture] : jobs) {
        layer->cache_ = layer->finish(std::move(picture));
    }
}

void NonAnimatingTextLayer::paint(QPainter& painter) const
{
    const qreal deviceScale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = paintScale(deviceScale);
    if (scale <= 0) {
        return;
    }
    if (cache_.isNull() || cache_.devicePixelRatio() != scale) {
        cache_ = render(scale);
    }
    const qreal margin = shadowMargin();
    painter.drawImage(frame_.topLeft() - QPointF(margin, margin) + QPointF(cache_.offset()) / scale, cache_);
}

} // namespace ambrix
