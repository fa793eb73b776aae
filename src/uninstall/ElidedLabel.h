#pragma once

#include <QWidget>

namespace ambrix {

// One line of text cut to the width it gets, at the tail or in the middle ("/Users/…/Caches").
// Its width may shrink to nothing; the full text is its tool tip when cut.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    void setColorRole(QPalette::ColorRole role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
    QPalette::ColorRole role_ = QPalette::WindowText;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace ambrix
