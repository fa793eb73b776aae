/*
 * Lets a settings row slide in and out. SlidingRowHost wraps a row and uses a layer's opacity as a
 * progress from 0 to 1, driven by a spring built in makeSpring. Each presented value calls
 * present(), which fades the row, shifts it upward out of the host's clip and updates the host's
 * geometry. Meanwhile sizeHint and heightForWidth report the row's natural height scaled by that
 * progress, so the surrounding layout opens or closes the gap. Once the row is hidden and no
 * animation runs, the host itself is hidden.
 */
#include "preferences/RowTransitions.h"

#include "preferences/SettingsRows.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ambrix {

platform::SpringAnimation makeSpring(const QString& keyPath, double response, double dampingFraction)
{
    // A unit mass whose undamped period is `response`: ω = 2π / response, k = ω², c = 2ζω.
    const double omega = 2.0 * std::numbers::pi / std::max(response, 1e-3);
    platform::SpringAnimation spring(keyPath);
    spring.setMass(1.0);
    spring.setStiffness(omega * omega);
    spring.setDamping(2.0 * dampingFraction * omega);
    return spring;
}

SlidingRowHost::SlidingRowHost(QWidget* row, QWidget* parent)
    : QWidget(parent), row_(row), fade_(new QGraphicsOpacityEffect(row))
{
    row_->setParent(this);
    fade_->setOpacity(1.0);
    // The effect starts off; present() turns it on only while the row is less than fully shown.
    fade_->setEnabled(false);
    row_->setGraphicsEffect(fade_);
    row_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layer_.setOpacity(1.0);
    layer_.setNeedsDisplayHandler([this] { present(); });
}

SlidingRowHost::~SlidingRowHost()
{
    layer_.setNeedsDisplayHandler(nullptr);
    layer_.removeAllAnimations();
}

void SlidingRowHost::addTo(SettingsSection* section)
{
    section->addRow(this);
    // Any minimum height the host has after addRow moves onto the row, and the host's own is set
    // to zero so the host can shrink to nothing while the row slides away.
    row_->setMinimumHeight(std::max(row_->minimumHeight(), minimumHeight()));
    setMinimumHeight(0);
    present();
}

double SlidingRowHost::presentedProgress() const
{
    return std::clamp(layer_.presentation().opacity, 0.0, 1.0);
}

void SlidingRowHost::setShown(bool shown, bool animated)
{
    // For the same state, an animated call does nothing. A non-animated call goes on only when a
    // spring is still running and must be cut short.
    if (shown == shown_ && (animated || !layer_.isAnimating())) {
        return;
    }
    shown_ = shown;
    const double target = shown ? 1.0 : 0.0;
    if (!animated) {
        layer_.removeAllAnimations();
        layer_.setOpacity(target);
        present();
        return;
    }
    // Read before the model changes: a reversal starts where the row is seen.
    const double from = presentedProgress();
    layer_.setOpacity(target);
    platform::SpringAnimation spring = makeSpring(QStringLiteral("opacity"), springResponse, springDampingFraction);
    spring.setFromValue(from);
    spring.setToValue(target);
    layer_.add(spring, QStringLiteral("visibility"));
}

int SlidingRowHost::naturalHeight(int w) const
{
    const int h = row_->hasHeightForWidth() ? row_->heightForWidth(w) : row_->sizeHint().height();
    return std::max(h, row_->minimumHeight());
}

QSize SlidingRowHost::sizeHint() const
{
    const double p = presentedProgress();
    // For example, a row with a natural height of 44 at progress 0.5 reports a height of 22.
    return QSize(row_->sizeHint().width(), int(std::lround(p * naturalHeight(width() > 0 ? width() : row_->sizeHint().width()))));
}

bool SlidingRowHost::hasHeightForWidth() const
{
    return row_->hasHeightForWidth();
}

int SlidingRowHost::heightForWidth(int width) const
{
    return int(std::lround(presentedProgress() * naturalHeight(width)));
}

QSize SlidingRowHost::minimumSizeHint() const
{
    // The minimum height tracks the animated height, so the layout cannot hold the host open
    // larger than the slide has reached.
    return QSize(row_->minimumSizeHint().width(), sizeHint().height());
}

void SlidingRowHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    present();
}

bool SlidingRowHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == row_ && event->type() == QEvent::LayoutRequest) {
        // A layout change inside the row makes the layout ask again for the host's scaled height.
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void SlidingRowHost::present()
{
    const double p = presentedProgress();
    // The host is hidden only when it is marked hidden and no animation is running, so it stays
    // visible throughout a slide out.
    const bool gone = !shown_ && !layer_.isAnimating();
    if (gone != isHidden()) {
        setVisible(!gone);
    }
    // The effect is off at full progress, so a fully shown row is drawn without it.
    fade_->setEnabled(p < 1.0);
    fade_->setOpacity(p);
    const int h = naturalHeight(width());
    // The row keeps its full height and moves up out of the host's clip as it leaves.
    row_->setGeometry(0, -int(std::lround((1.0 - p) * h)), width(), h);
    updateGeometry();
}

} // namespace ambrix
