#pragma once

#include "platform/anim/Layer.h"

#include <QColor>
#include <QWidget>

class QAbstractButton;

namespace ambrix {

// A small indeterminate progress indicator: twelve spokes turning once a second, in the colour
// given (the text colour of whatever it stands on). It turns only while it is spinning and shown;
// the turn runs on the layer model, so tests drive it with the manual clock.
class BusySpinner : public QWidget {
    Q_OBJECT

public:
    explicit BusySpinner(QWidget* parent = nullptr);
    ~BusySpinner() override;

    static constexpr int spokes = 12;
    static constexpr double secondsPerTurn = 1.0;

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setDiameter(int diameter);

    void start();
    void stop();
    bool isSpinning() const { return spinning_; }
    // The spoke drawn brightest now (0 at the top, clockwise).
    int leadingSpoke() const;

    QSize sizeHint() const override { return {diameter_, diameter_}; }

    // Shows a spinner in `button` while `busy`, in the button's text colour, and disables the
    // button. With an empty `busyText` the spinner stands alone in the button's centre and the
    // button keeps its width; otherwise the button reads `busyText` with the spinner before it.
    // Not busy: the button gets `idleText` back and is enabled again.
    static void showInButton(QAbstractButton* button, bool busy, const QString& idleText,
                             const QString& busyText = QString());
    // The spinner that `showInButton` placed in the button, if any.
    static BusySpinner* inButton(const QAbstractButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    int diameter_ = 16;
    bool spinning_ = false;
    platform::Layer layer_;
};

} // namespace ambrix
