// The pinch recogniser of InputEventMonitor: its own recogniser over the touchpad's touches and
// the take-over of the Dock's gesture events.
#include "system/DockFunctions.h"
#include "system/InputEventMonitor.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ambrix {

namespace {

using Phase = std::uint32_t;

// k-element index combinations of 0..n-1, in lexicographic order.
void indexCombinations(int n, int k, int start, QList<int>& current, QList<QList<int>>& out)
{
    // A full set of k indices is a finished combination; for n = 3 and k = 2 the output is {0,1},
    // {0,2}, {1,2}.
    if (current.size() == k) {
        out.append(current);
        return;
    }
    // Each next index starts past the last one chosen, so indices rise and no set repeats;
    // removeLast backtracks for the next choice.
    for (int i = start; i < n; ++i) {
        current.append(i);
        indexCombinations(n, k, i + 1, current, out);
        current.removeLast();
    }
}

// Every ordering of `points`, the first element varying slowest.
QList<QList<TouchSnapshot>> pointPermutations(const QList<TouchSnapshot>& points)
{
    // Zero or one point has exactly one ordering, itself; an empty list yields one empty ordering,
    // not none.
    if (points.size() <= 1) {
        return {points};
    }
    QList<QList<TouchSnapshot>> out;
    // Each element takes the first place in turn before the rest is permuted, so n points give n!
    // orderings (5 fingers give 120).
    for (qsizetype i = 0; i < points.size(); ++i) {
        QList<TouchSnapshot> rest = points;
        const TouchSnapshot first = rest.takeAt(i);
        for (QList<TouchSnapshot>& tail : pointPermutations(rest)) {
            tail.prepend(first);
            out.append(tail);
        }
    }
    return out;
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

QList<int> GestureConfig::allowedFingerCounts(TrackpadType type)
{
    switch (type) {
    // The four setting admits four or five fingers; a value outside the enum falls through to {0},
    // as off does.
    case TrackpadType::off: return {0};
    case TrackpadType::three: return {3};
    case TrackpadType::four: return {4, 5};
    case TrackpadType::five: return {5};
    }
    return {0};
}

int GestureConfig::maxFingerCount(TrackpadType type)
{
    switch (type) {
    case TrackpadType::off: return 0;
    case TrackpadType::three: return 3;
    // Four and five both follow up to five fingers, whichever count armed the recogniser.
    case TrackpadType::four:
    case TrackpadType::five: return 5;
    }
    return 0;
}

void InputEventMonitor::resetGestureState()
{
    // Returns every recogniser field to its start, including the Dock take-over flags, so the next
    // touch can arm a fresh gesture.
    gestureState_ = TrackpadGestureState::idle();
    previousTouches_.clear();
    lastProgress_ = 0;
    spreadDistance_ = 0;
    movementDistance_ = 0;
    movementVector_ = QPointF(0, 0);
    gestureValid_ = false;
    systemBreak_ = false;
    systemGesture_.reset();
    desktopGesture_.reset();
}

std::pair<QPointF, double> InputEventMonitor::centroidAndSpread(const QList<TouchSnapshot>& touches)
{
    // No touches give a zero centroid and zero spread.
    if (touches.isEmpty()) {
        return {QPointF(0, 0), 0.0};
    }
    QPointF sum;
    for (const TouchSnapshot& touch : touches) {
        sum += touch.position;
    }
    const QPointF centroid = sum / static_cast<double>(touches.size());
    // Spread is the sum of squared distances from the centroid, not divided by the count: touches
    // at (0,0) and (0.2,0) have centroid (0.1,0) and spread 0.01 + 0.01 = 0.02.
    double spread = 0;
    for (const TouchSnapshot& touch : touches) {
        const QPointF d = touch.position - centroid;
        spread += d.x() * d.x() + d.y() * d.y();
    }
    return {centroid, spread};
}

std::optional<QList<TouchSnapshot>> InputEventMonitor::bestTouchSubset(const QList<TouchSnapshot>& larger,
                                                                      const QList<TouchSnapshot>& smaller)
{
    // Tries every k-touch subset of the larger list in every order and keeps the one whose summed
    // distance to smaller, position by position, is least, so the result lines up with smaller
    // index for index. Five touches against four means 5 subsets times 24 orders, 120 costs.
    const auto k = static_cast<int>(smaller.size());
    if (k == 0 || k > larger.size()) {
        return std::nullopt;
    }
    QList<QList<int>> combinations;
    QList<int> current;
    indexCombinations(static_cast<int>(larger.size()), k, 0, current, combinations);
    std::optional<QList<TouchSnapshot>> best;
    double bestCost = std::numeric_limits<double>::infinity();
    for (const QList<int>& combination : std::as_const(combinations)) {
        QList<TouchSnapshot> points;
        for (const int index : combination) {
            points.append(larger.at(index));
        }
        for (const QList<TouchSnapshot>& ordering : pointPermutations(points)) {
            double cost = 0;
            for (int i = 0; i < k; ++i) {
                cost += distance(ordering.at(i).position, smaller.at(i).position);
            }
            // The first ordering is always kept, whatever its cost; after that only a strictly
            // lower cost replaces it, so ties keep the earliest.
            if (!best || cost < bestCost) {
                best = ordering;
                bestCost = cost;
            }
        }
    }
    return best;
}

std::optional<std::pair<QList<TouchSnapshot>, QList<TouchSnapshot>>>
InputEventMonitor::matchTouches(const QList<TouchSnapshot>& previous, const QList<TouchSnapshot>& current) const
{
    if (previous.isEmpty() || current.isEmpty()) {
        return std::nullopt;
    }
    // Equal counts are paired in the order given, without reordering.
    if (previous.size() == current.size()) {
        return std::make_pair(previous, current);
    }
    // With different counts the smaller one must be an allowed finger count: under the four
    // setting 5 to 4 touches passes (4 allowed), while under three 4 to 5 touches does not.
    const auto m = static_cast<int>(std::min(previous.size(), current.size()));
    if (!GestureConfig::allowedFingerCounts(config_.trackpadType).contains(m)) {
        return std::nullopt;
    }
    // Either way the pair comes back as previous side then current side, both of the smaller
    // count.
    if (current.size() < previous.size()) {
        if (auto subset = bestTouchSubset(previous, current)) {
            return std::make_pair(*subset, current);
        }
        return std::nullopt;
    }
    if (auto subset = bestTouchSubset(current, previous)) {
        return std::make_pair(previous, *subset);
    }
    return std::nullopt;
}

bool InputEventMonitor::readFourFingerPinchSetting()
{
    // No callback or no stored value counts as false, with a log line.
    const std::optional<QVariant> value = fourFingerPinchSetting ? fourFingerPinchSetting() : std::nullopt;
    if (!value) {
        writeLog(QStringLiteral("No value found"), LogLevel::info);
        return false;
    }
    // Only a numeric value equal to 2 counts as true; a string, a bool or any other type counts as
    // false even if it would read as 2.
    switch (value->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value->toDouble() == 2.0;
    default: return false;
    }
}

void InputEventMonitor::handleCustomGesture(const platform::GestureTapEvent& event)
{
    // While the screen is locked touches are dropped and the recogniser's state is left as it was.
    if (isScreenLocked_) {
        return;
    }
    QList<TouchSnapshot> snapshots;
    for (const QPointF& touch : event.touches) {
        snapshots.append({touch});
    }
    const auto n = static_cast<int>(snapshots.size());
    const Phase phase = event.phase;
    // Phase is a bit set: the gesture is ongoing when some phase is set and neither the ended nor
    // the cancelled bit is.
    const bool ongoing = phase != platform::GesturePhase::none
        && !(phase & (platform::GesturePhase::ended | platform::GesturePhase::cancelled));
    // Once systemBreak_ is set every touch is dropped, even the lift-off below, until
    // resetGestureState clears the flag.
    if (systemBreak_) {
        return;
    }
    // On lift-off a tracked pinch reports completion with the last progress sent; one that never
    // locked a direction ends silently.
    if (n == 0 && !ongoing) {
        if (gestureState_.isTracking() && onGestureCompleted) {
            onGestureCompleted(gestureState_.gesture, lastProgress_);
        }
        resetGestureState();
        return;
    }
    const TrackpadType type = config_.trackpadType;
    // Arms only from idle: state becomes possible and the touches become the baseline. Under four
    // or five the touchpad's own pinch setting is read first; when it is 2, systemBreak_ stays
    // set, no baseline is taken and the recogniser stands aside.
    if (GestureConfig::allowedFingerCounts(type).contains(n) && gestureState_ == TrackpadGestureState::idle()) {
        gestureValid_ = true;
        gestureState_ = TrackpadGestureState::possible();
        if (type == TrackpadType::four || type == TrackpadType::five) {
            systemBreak_ = readFourFingerPinchSetting();
            if (systemBreak_) {
                return;
            }
        }
        previousTouches_ = snapshots;
        spreadDistance_ = 0;
        movementDistance_ = 0;
        movementVector_ = QPointF(0, 0);
        return;
    }
    // Once armed only 3 up to the setting's largest count are followed: four fingers under three
    // (largest 3) are ignored, and under off (largest 0) nothing is.
    if (n < 3 || n > GestureConfig::maxFingerCount(type) || gestureState_ == TrackpadGestureState::idle()) {
        return;
    }
    const auto match = matchTouches(previousTouches_, snapshots);
    // Counts that cannot be matched become the new baseline with no movement added, so a finger
    // change does not register as a jump.
    if (!match) {
        previousTouches_ = snapshots;
        return;
    }
    const auto [centroid1, spread1] = centroidAndSpread(match->first);
    const auto [centroid2, spread2] = centroidAndSpread(match->second);
    // Both totals grow over every frame since the baseline: spread change, and centroid drift
    // whose length is compared with the movement threshold. The matched current touches become the
    // next baseline, so a fifth finger dropped from a 5-to-4 match stays out.
    spreadDistance_ += spread2 - spread1;
    movementVector_ += centroid2 - centroid1;
    movementDistance_ = std::hypot(movementVector_.x(), movementVector_.y());
    previousTouches_ = match->second;

    switch (gestureState_.kind) {
    case TrackpadGestureState::Kind::idle:
    // An ignored gesture stays ignored until lift-off resets it.
    case TrackpadGestureState::Kind::ignored: return;
    case TrackpadGestureState::Kind::possible: lockDirection(); return;
    case TrackpadGestureState::Kind::tracking: sendProgress(gestureState_.gesture); return;
    }
}

void InputEventMonitor::lockDirection()
{
    // While the centroid has drifted more than movementThreshold (0.06) no direction locks, so a
    // sliding hand does not read as a pinch.
    if (movementDistance_ > config_.movementThreshold) {
        return;
    }
    if (std::fabs(spreadDistance_) <= config_.lockThreshold) {
        return;
    }
    // Growing spread is a pinch out, shrinking a pinch in: spread falling from 0.10 to 0.06 gives
    // -0.04, beyond the 0.035 threshold, so pinchIn.
    const TrackpadGesture direction = spreadDistance_ >= 0 ? TrackpadGesture::pinchOut : TrackpadGesture::pinchIn;
    // With no callback the state counts as exit. There, a pinch in is ignored at visibility 0.99
    // or more and a pinch out at 0.01 or less. In show desktop a pinch out is ignored and a pinch
    // in first leaves it; any other state ignores the gesture.
    const QString expose = exposeState ? exposeState() : DockFunctions::exposeExit;
    if (expose == DockFunctions::exposeExit) {
        const double alpha = visibleAlpha ? visibleAlpha() : 0.0;
        if ((alpha >= 0.99 && direction == TrackpadGesture::pinchIn)
            || (alpha <= 0.01 && direction == TrackpadGesture::pinchOut)) {
            gestureState_ = TrackpadGestureState::ignored();
            return;
        }
    } else if (expose == DockFunctions::exposeShowDesktop) {
        if (direction == TrackpadGesture::pinchOut) {
            gestureState_ = TrackpadGestureState::ignored();
            return;
        }
        if (leaveShowDesktop) {
            leaveShowDesktop();
        }
    } else {
        gestureState_ = TrackpadGestureState::ignored();
        return;
    }
    // Zeroing the spread makes progress count from the lock point; the callbacks run while the
    // state still reads possible, and tracking is set only after them.
    spreadDistance_ = 0;
    if (onGestureBegan) {
        onGestureBegan(direction);
    }
    if (onGestureProgress) {
        onGestureProgress(direction, 0.0);
    }
    gestureState_ = TrackpadGestureState::tracking(direction);
}

void InputEventMonitor::sendProgress(TrackpadGesture gesture)
{
    // A pinch in negates the spread so both directions grow from 0. Example: last progress 0.1,
    // pinch in with spread -0.06 gives target 0.06 / 0.2 = 0.3; the step 0.2 exceeds 0.05, so 0.15
    // is sent.
    const double x = gesture == TrackpadGesture::pinchIn ? -spreadDistance_ : spreadDistance_;
    const double target = std::clamp(x / config_.maxPinchDistance, 0.0, 1.0);
    const double d = target - lastProgress_;
    double progress = target;
    if (std::fabs(d) > maxProgressStep) {
        progress = d > 0 ? lastProgress_ + maxProgressStep : lastProgress_ - maxProgressStep;
    }
    progress = std::clamp(progress, 0.0, 1.0);
    lastProgress_ = progress;
    if (onGestureProgress) {
        onGestureProgress(gesture, progress);
    }
}

bool InputEventMonitor::handleSystemGesture(const platform::KeyTapEvent& event)
{
    // Returns true to swallow the Dock's event. A non-finite progress is passed on untouched and
    // changes nothing.
    const double raw = event.progress;
    const double signedProgress = event.progressPositive ? raw : -raw;
    if (!std::isfinite(raw)) {
        return false;
    }
    // A new Dock gesture drops any earlier hand-over to the system and sets systemBreak_, which
    // stops handleCustomGesture; a system gesture still open is completed and reset first.
    if (event.phase & platform::GesturePhase::began) {
        desktopGesture_.reset();
        if (!gestureValid_) {
            writeLog(QStringLiteral("Gesture unavailable"), LogLevel::warning);
        }
        if (!systemBreak_) {
            systemBreak_ = true;
            writeLog(QStringLiteral("System Break"), LogLevel::info);
        }
        if (systemGesture_) {
            endSystemGesture();
        }
        // A negative signed progress is a pinch out. In exit state a pinch in at full visibility
        // is swallowed untracked, and a pinch out while hidden is left to the system for its whole
        // length; otherwise it is tracked, with onGestureBegan skipped when the own recogniser
        // already tracks the same direction.
        const TrackpadGesture direction = signedProgress < 0 ? TrackpadGesture::pinchOut : TrackpadGesture::pinchIn;
        const QString expose = exposeState ? exposeState() : DockFunctions::exposeExit;
        if (expose == DockFunctions::exposeExit) {
            const double alpha = visibleAlpha ? visibleAlpha() : 0.0;
            if (direction == TrackpadGesture::pinchIn && alpha >= 0.99) {
                return true;
            }
            if (direction == TrackpadGesture::pinchOut && alpha <= 0.01) {
                resetGestureState();
                desktopGesture_ = direction;
                return false;
            }
            const TrackpadGestureState old = gestureState_;
            systemGesture_ = direction;
            gestureState_ = TrackpadGestureState::tracking(direction);
            if (!(old == TrackpadGestureState::tracking(direction)) && onGestureBegan) {
                onGestureBegan(direction);
            }
        } else if (expose == DockFunctions::exposeShowDesktop) {
            resetGestureState();
            desktopGesture_ = direction;
            return false;
        } else {
            return true;
        }
    }
    const bool ended = event.phase & platform::GesturePhase::ended;
    const bool cancelled = event.phase & platform::GesturePhase::cancelled;
    // While a gesture is left to the system all its events pass through, and its end or cancel
    // clears the state.
    if (desktopGesture_) {
        if (ended || cancelled) {
            resetGestureState();
        }
        return false;
    }
    // Only a nonzero progress is reported: one whose sign agrees with the tracked direction gives
    // its size capped at 1, a disagreeing one 0. Tracking pinchIn, raw 0.4 with positive sign
    // sends 0.4; the same with the sign flipped sends 0.
    if (std::fabs(raw) > std::numeric_limits<double>::epsilon() && systemGesture_) {
        const TrackpadGesture g = *systemGesture_;
        const bool agrees = (g == TrackpadGesture::pinchIn && signedProgress > 0)
            || (g == TrackpadGesture::pinchOut && signedProgress <= 0);
        const double progress = agrees ? std::min(std::fabs(raw), 1.0) : 0.0;
        lastProgress_ = progress;
        if (onGestureProgress) {
            onGestureProgress(g, progress);
        }
    }
    // The end of a tracked gesture is completed and swallowed; until then events are swallowed
    // only while a system gesture is tracked.
    if (systemGesture_ && (ended || cancelled)) {
        endSystemGesture();
        return true;
    }
    return systemGesture_.has_value();
}

void InputEventMonitor::endSystemGesture()
{
    // Without a tracked system gesture nothing is reported or reset.
    if (systemGesture_) {
        if (onGestureCompleted) {
            onGestureCompleted(*systemGesture_, lastProgress_);
        }
        resetGestureState();
    }
}

} // namespace ambrix
