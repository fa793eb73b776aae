#pragma once

#include <QColor>
#include <QWidget>

namespace ambrix {

// A named asset image of the preferences, fitted into a `size` × `size` square in the middle of
// the view; when `isMultiply` is set, its colours are multiplied by `color`.
class CustomImage : public QWidget {
    Q_OBJECT

public:
    CustomImage(const QString& name, qreal size, const QColor& color = QColor(Qt::white), bool isMultiply = false,
                QWidget* parent = nullptr);

    QString name() const { return name_; }
    qreal imageSize() const { return size_; }
    QColor color() const { return color_; }
    bool isMultiply() const { return isMultiply_; }
    void setMultiply(bool multiply);

    // The picture as drawn, at `scale` pixels per point (transparent when the name is unknown).
    QImage renderedImage(qreal scale = 1.0) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal size_;
    QColor color_;
    bool isMultiply_;
};

} // namespace ambrix
