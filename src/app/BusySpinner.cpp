/*
 * Draws twelve spokes whose brightness follows a rotation animation running on the spinner's
 * layer. The layer's needs-display handler calls update(), so each step of the animation repaints
 * the widget, and paintEvent reads the rotation through leadingSpoke. The first busy call of
 * showInButton creates a named spinner as a direct child of the button, so inButton can find it,
 * together with a placer that keeps it positioned; later calls reuse both. An idle call stops and
 * hides the spinner and restores the button's text, minimum width and enabled state.
 */
#include "app/BusySpinner.h"

#include "platform/anim/BasicAnimation.h"
#include "platform/anim/TimingFunction.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ambrix {

namespace {

constexpr const char* kButtonSpinnerName = "BusySpinner";
constexpr const char* kPlacerName = "BusySpinnerPlacer";
constexpr int kIconGap = 4;

// Keeps a button's spinner where the button's text and icon put it.
class ButtonSpinnerPlacer : public QObject {
public:
    // Parenting to the spinner ties the placer's lifetime to it; the filter watches the button,
    // not the spinner.
    ButtonSpinnerPlacer(QAbstractButton* button, BusySpinner* spinner) : QObject(spinner), button_(button), spinner_(spinner)
    {
        setObjectName(QLatin1String(kPlacerName));
        button->installEventFilter(this);
    }

    void place()
    {
        const QSize size = spinner_->sizeHint();
        const QRect area = button_->rect();
        // Example: a button 100 wide, spinner 16, text advance 40 gives total 16+4+40=60 and x=20;
        // with no text, x=(100-16)/2=42.
        int x = (area.width() - size.width()) / 2;
        if (!button_->text().isEmpty()) {
            // The spinner stands where the button draws its (blank) icon: before the text, the
            // two centred together.
            const int total = size.width() + kIconGap + button_->fontMetrics().horizontalAdvance(button_->text());
            x = (area.width() - total) / 2;
        }
        spinner_->setGeometry(x, (area.height() - size.height()) / 2, size.width(), size.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
            place();
        }
        // Passing the event on lets the button still handle its own resize and font change.
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractButton* button_;
    BusySpinner* spinner_;
};

} // namespace

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::WindowText))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter_, diameter_);
    // The layer asks for a repaint through this callback; the destructor clears it before removing
    // animations so the layer stops calling update on a dying widget.
    layer_.setNeedsDisplayHandler([this] { update(); });
}

BusySpinner::~BusySpinner()
{
    layer_.setNeedsDisplayHandler(nullptr);
    layer_.removeAllAnimations();
}

void BusySpinner::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void BusySpinner::setDiameter(int diameter)
{
    diameter_ = diameter;
    // sizeHint returns diameter_, so hint and fixed size stay equal.
    setFixedSize(diameter, diameter);
}

void BusySpinner::start()
{
    // A second start must not add a second "spin" animation.
    if (spinning_) {
        return;
    }
    spinning_ = true;
    platform::BasicAnimation turn(QStringLiteral("transform.rotation"));
    turn.setFromValue(0.0);
    // One full turn in radians per secondsPerTurn, linear and repeated forever.
    turn.setToValue(2 * std::numbers::pi);
    turn.setDuration(secondsPerTurn);
    turn.setTimingFunction(platform::TimingFunction::linear());
    turn.setRepeatCount(platform::Animation::infinity);
    layer_.add(turn, QStringLiteral("spin"));
    update();
}

void BusySpinner::stop()
{
    if (!spinning_) {
        return;
    }
    spinning_ = false;
    layer_.removeAllAnimations();
    update();
}

int BusySpinner::leadingSpoke() const
{
    // Example: rotation 7.0 rad is 1.114 turns, fraction 0.114, times 12 is 1.37, so spoke 1; the
    // final % spokes keeps a fraction rounding to 12 inside 0..11.
    const double turn = layer_.presentation().transform.rotation / (2 * std::numbers::pi);
    const double fraction = turn - std::floor(turn);
    return int(std::floor(fraction * spokes)) % spokes;
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);
    const int lead = leadingSpoke();
    for (int i = 0; i < spokes; ++i) {
        // The spoke just passed is the brightest; those behind it fade out.
        const int behind = (lead - i + spokes) % spokes;
        QColor spoke = color_;
        spoke.setAlphaF(float(color_.alphaF() * (1.0 - 0.75 * behind / double(spokes - 1))));
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.setPen(QPen(spoke, std::max(1.5, radius * 0.2), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

BusySpinner* BusySpinner::inButton(const QAbstractButton* button)
{
    return button ? button->findChild<BusySpinner*>(QLatin1String(kButtonSpinnerName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void BusySpinner::showInButton(QAbstractButton* button, bool busy, const QString& idleText, const QString& busyText)
{
    if (!button) {
        return;
    }
    BusySpinner* spinner = inButton(button);
    if (!busy) {
        if (spinner) {
            spinner->stop();
            spinner->hide();
        }
        button->setIcon(QIcon());
        button->setText(idleText);
        // The width saved when the spinner was created undoes any widening from the busy state.
        if (const QVariant idleMinimum = button->property("idleMinimumWidth"); idleMinimum.isValid()) {
            button->setMinimumWidth(idleMinimum.toInt());
        }
        button->setEnabled(true);
        return;
    }
    if (!spinner) {
        spinner = new BusySpinner(button);
        spinner->setObjectName(QLatin1String(kButtonSpinnerName));
        // Diameter follows the font height, kept within 12 to 18 pixels.
        spinner->setDiameter(std::clamp(button->fontMetrics().height(), 12, 18));
        new ButtonSpinnerPlacer(button, spinner);
        button->setProperty("idleMinimumWidth", button->minimumWidth());
    }
    if (busyText.isEmpty()) {
        // The button keeps the width its idle text gave it.
        button->setMinimumWidth(std::max(button->minimumWidth(), button->width()));
        button->setIcon(QIcon());
    } else {
        // A blank icon holds the spinner's place before the text.
        QPixmap blank(spinner->sizeHint());
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
        button->setIconSize(spinner->sizeHint());
    }
    button->setText(busyText);
    button->setEnabled(false);
    spinner->setColor(button->palette().color(QPalette::ButtonText));
    // Placing now matters: changing text and icon sends no resize to the button, so the filter
    // alone would leave the spinner where it was.
    if (auto* placer = spinner->findChild<QObject*>(QLatin1String(kPlacerName), Qt::FindDirectChildrenOnly)) {
        static_cast<ButtonSpinnerPlacer*>(placer)->place();
    }
    spinner->show();
    spinner->raise();
    spinner->start();
}

} // namespace ambrix
