#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace ambrix {

// A picture of the application's assets or a system symbol, drawn by code at whatever size it is
// shown, so it stays sharp at every scale. A null image draws nothing.
//
// Template images (the symbols and the menu-bar icon) are one shape in one colour: they are drawn
// in the tint given, black when none. Full-colour images keep their colours unless a tint is
// given, which then replaces every colour while keeping the alpha.
class NamedImage {
public:
    using Drawer = std::function<void(QPainter& painter, const QRectF& rect, const QColor& color)>;

    NamedImage() = default;
    NamedImage(QString name, QSizeF size, bool isTemplate, Drawer drawer);

    bool isNull() const { return !drawer_; }
    QString name() const { return name_; }
    // The natural size in points; drawing fits the aspect ratio of this size.
    QSizeF size() const { return size_; }
    bool isTemplate() const { return isTemplate_; }

    // Draws the image fitted (aspect ratio kept) and centred in `target`.
    void draw(QPainter& painter, const QRectF& target, const QColor& tint = QColor()) const;
    // The image rendered into a transparent picture of `pixelSize` pixels.
    QImage render(const QSize& pixelSize, const QColor& tint = QColor()) const;
    // The rectangle the image occupies when fitted into `target`.
    QRectF fittedRect(const QRectF& target) const;

private:
    QString name_;
    QSizeF size_;
    bool isTemplate_ = false;
    Drawer drawer_;
};

} // namespace ambrix
