#pragma once

#include "app/NamedImage.h"

#include <QWidget>

#include <optional>

namespace ambrix {

// Shows a named image scaled proportionally, up or down, to fit its frame, centred. A tint, when
// set, draws the image in that colour.
class ImageView : public QWidget {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);

    const NamedImage& image() const { return image_; }
    void setImage(const NamedImage& image);
    std::optional<QColor> tintColor() const { return tint_; }
    void setTintColor(std::optional<QColor> tint);
    // The colour template images take when no tint is set: the label colour of the dark scheme.
    static QColor defaultTemplateColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NamedImage image_;
    std::optional<QColor> tint_;
};

} // namespace ambrix
