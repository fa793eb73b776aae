#pragma once

#include "platform/anim/Layer.h"
#include "platform/anim/SpringAnimation.h"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace ambrix {

class SettingsSection;

// A spring described the way the pages tune it: `response` is the period of one undamped swing in
// seconds, `dampingFraction` the share of critical damping (1 settles without overshoot).
platform::SpringAnimation makeSpring(const QString& keyPath, double response, double dampingFraction);

// Holds one form row so that it can enter and leave: it slides down from its top edge while
// fading in, and back up while fading out, on a spring (response 0.5, critically damped). The
// host's height follows the visible part, so the rows below move with it. A reversal continues
// from the share shown at that moment.
class SlidingRowHost : public QWidget {
    Q_OBJECT

public:
    static constexpr double springResponse = 0.5;
    static constexpr double springDampingFraction = 1.0;

    explicit SlidingRowHost(QWidget* row, QWidget* parent = nullptr);
    ~SlidingRowHost() override;

    // Adds the host to a section (the row keeps the section's minimum row height; the host may
    // collapse below it).
    void addTo(SettingsSection* section);

    QWidget* row() const { return row_; }
    // Animated only when asked (a page filled before it is shown jumps to its state).
    void setShown(bool shown, bool animated);
    // The share of the row on screen now: 0 gone, 1 in place. Opacity and height follow it.
    double presentedProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int naturalHeight(int width) const;
    void present();

    QWidget* row_;
    QGraphicsOpacityEffect* fade_;
    platform::Layer layer_;
    bool shown_ = true;
};

} // namespace ambrix
