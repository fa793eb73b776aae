#include "cells/UninstallButton.h"

#include "cells/CellAnimation.h"
#include "platform/anim/Transaction.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace ambrix {

namespace {

// The picture of a button of `size` points at `scale` device pixels a point, with one transparent
// pixel all round; drawn once and shared by every button of that size.
QImage cachedPicture(const QSizeF& size, qreal scale)
{
    struct Entry {
        QSizeF size;
        qreal scale = 0;
        QImage picture;
    };
    // Every button of a grid has one size; a few entries cover a change of size or screen.
    static std::array<Entry, 4> cache;
    static std::size_t next = 0;
    for (const Entry& entry : cache) {
        if (!entry.picture.isNull() && entry.size == size && entry.scale == scale) {
            return entry.picture;
        }
    }
    const int width = std::max(1, int(std::lround(size.width() * scale)));
    const int height = std::max(1, int(std::lround(size.height() * scale)));
    QImage picture(width + 2, height + 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(1, 1);
        painter.scale(width / size.width(), height / size.height());
        UninstallButton::drawPicture(painter, QRectF(QPointF(0, 0), size));
    }
    cache[next] = Entry{size, scale, picture};
    next = (next + 1) % cache.size();
    return picture;
}

} // namespace

UninstallButton::UninstallButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    layer_.setNeedsDisplayHandler([this] {
        if (QWidget* tile = parentWidget()) {
            tile->update();
        }
        update();
    });
}

UninstallButton::~UninstallButton()
{
    // The tile may be going away around the button: no repaint requests from here on.
    layer_.setNeedsDisplayHandler({});
}

void UninstallButton::drawPicture(QPainter& painter, const QRectF& rect)
{
    // A light grey disc with a dark cross, legible over any icon.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.75));
    painter.setBrush(QColor(0xE4, 0xE4, 0xE8, 245));
    painter.drawEllipse(disc);
    const qreal arm = rect.width() * 0.19;
    const QPointF centre = rect.center();
    QPen cross(QColor(0x3A, 0x3A, 0x40), std::max<qreal>(1.4, rect.width() * 0.11), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(cross);
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    painter.restore();
}

void UninstallButton::paintInParent(QPainter& painter) const
{
    if (isHidden()) {
        return;
    }
    const platform::LayerState shown = layer_.presentation();
    if (shown.opacity <= 0 || shown.bounds.isEmpty()) {
        return;
    }
    painter.save();
    CellAnimation::applyLayer(painter, shown);
    // A picture drawn once rather than the disc and the cross drawn anew for every tile on every
    // frame of the jiggle; its transparent border keeps the turned edges soft from the smooth
    // transform alone, so the antialiased fill is not needed.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QImage picture = cachedPicture(shown.bounds.size(), scale);
    const qreal borderX = shown.bounds.width() / (picture.width() - 2);
    const qreal borderY = shown.bounds.height() / (picture.height() - 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(shown.bounds.adjusted(-borderX, -borderY, borderX, borderY), picture);
    painter.restore();
}

void UninstallButton::paintEvent(QPaintEvent*)
{
    // Inside a tile, the tile paints the button with the rest of the cell.
    if (parentWidget() && parentWidget()->inherits("ambrix::CellPaintedView")) {
        return;
    }
    QPainter painter(this);
    const platform::LayerState shown = layer_.presentation();
    painter.setOpacity(std::clamp(shown.opacity, 0.0, 1.0));
    drawPicture(painter, QRectF(rect()));
}

} // namespace ambrix
