#pragma once

#include <QMargins>
#include <QPushButton>

#include <optional>

namespace ambrix {

// A push button whose size hint grows by a content padding (top, left, bottom, right; all 0 until
// set). The uninstall window's footer and the permissions prompt use 4, 16, 4, 16.
class PaddedButton : public QPushButton {
    Q_OBJECT

public:
    explicit PaddedButton(const QString& title, QWidget* parent = nullptr);

    // Sets the padding and lets the layout ask for the new size.
    void setContentPadding(const QMargins& padding);

    // Accent look: white text on `accentColor`, at least 4.5:1, with an edge that stands out
    // from a light or a dark window.
    void setAccented(bool accented);
    static QColor accentColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAccent();

    QMargins padding_;
    bool accented_ = false;
    std::optional<bool> styledForDarkWindow_;
};

} // namespace ambrix
