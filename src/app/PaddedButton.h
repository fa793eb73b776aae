#pragma once

#include <QMargins>
#include <QPushButton>

namespace ambrix {

// A push button whose size hint grows by a content padding (top, left, bottom, right; all 0 until
// set). The uninstall window's footer and the permissions prompt use 4, 16, 4, 16.
class PaddedButton : public QPushButton {
    Q_OBJECT

public:
    explicit PaddedButton(const QString& title, QWidget* parent = nullptr);

    QMargins contentPadding() const { return padding_; }
    // Sets the padding and lets the layout ask for the new size.
    void setContentPadding(const QMargins& padding);

    // Accent look: the desktop's highlight colour with white text.
    void setAccented(bool accented);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QMargins padding_;
};

} // namespace ambrix
