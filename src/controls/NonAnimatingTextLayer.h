#pragma once

#include "app/LaunchpadConfig.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace ambrix {

// One line (or a wrapped block) of text that a view paints as part of its own content: the cell
// titles and the opened folder's floating title. Every change shows at once — nothing about it
// ever animates, even inside a transaction that animates the layers around it — and asks the
// owner to repaint through the needs-display handler.
//
// The frame is in the owner's painting coordinates (top-left origin). Text is drawn from the
// top of the frame, horizontally aligned inside it, truncated with an ellipsis where asked.
// The picture is kept between paints and redrawn only when something changes.
class NonAnimatingTextLayer {
public:
    enum class TruncationMode { none, start, middle, end };

    NonAnimatingTextLayer() = default;

    QString string() const { return string_; }
    void setString(const QString& string);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    void setForegroundColor(const QColor& color);
    // Horizontal alignment only (left, centre or right).
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    void setTruncationMode(TruncationMode mode);
    void setWrapped(bool wrapped);
    std::optional<LabelShadow> shadow() const { return shadow_; }
    void setShadow(std::optional<LabelShadow> shadow);
    // Pixels per point of the cached picture; at least the painter's own ratio is used.
    qreal contentsScale() const { return contentsScale_; }
    void setContentsScale(qreal scale);
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    void setNeedsDisplayHandler(std::function<void()> handler) { needsDisplay_ = std::move(handler); }

    // The text as it fits the frame's width (with the ellipsis when truncated; unchanged when
    // wrapping or not truncating).
    QString displayedString() const;
    // The height of one line of the font.
    qreal lineHeight() const;

    void paint(QPainter& painter) const;
    // Draws the pictures that the next paint of each of `layers` on a device of `deviceScale`
    // would draw, side by side on several threads: a page of titles shown at once (a search's
    // results) then paints without drawing them one after another. Main thread only; the
    // layers must not change meanwhile.
    static void preparePictures(const std::vector<const NonAnimatingTextLayer*>& layers, qreal deviceScale);
    // Lets go of the picture kept between paints (the owner is out of view); the next paint
    // draws it again.
    void releasePicture() { cache_ = QImage(); }
    bool hasPicture() const { return !cache_.isNull(); }

private:
    void changed();
    // Room around the frame for the shadow's blur and offset.
    qreal shadowMargin() const;
    // A picture in the making: the text's picture with its shadow drawn, not yet blurred.
    struct Draft {
        QImage image;
        QRectF textRect;
        QString text;
        int blurRadius = 0;
    };
    Draft draft(qreal scale) const;
    // Touches nothing but the draft's pixels: safe on any thread.
    static void blurShadow(Draft& draft);
    // Draws the text over the shadow and crops the picture to what is drawn.
    QImage finish(Draft&& draft) const;
    void drawText(QImage& target, const QRectF& rect, const QColor& color, const QString& text) const;
    // The picture a paint at `scale` draws (draft, blur, finish).
    QImage render(qreal scale) const;
    // The scale of the picture a paint on a device of `deviceScale` uses; 0 when it draws none.
    qreal paintScale(qreal deviceScale) const;

    QString string_;
    QFont font_ = LaunchpadConfig::labelFont();
    QColor foregroundColor_ = Qt::white;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    TruncationMode truncation_ = TruncationMode::none;
    bool wrapped_ = false;
    std::optional<LabelShadow> shadow_;
    qreal contentsScale_ = 2.0;
    QRectF frame_;
    bool hidden_ = false;
    std::function<void()> needsDisplay_;
    mutable QImage cache_;
};

} // namespace ambrix
