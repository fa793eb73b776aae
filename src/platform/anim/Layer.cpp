/*
 * Keeps a model state and a list of running animation copies with their start times, and builds
 * the presentation by applying each copy to a copy of the model. Adding, removing and each frame
 * end animations through end, which queues completions and releases transactions once per
 * animation. Each of these then calls updateTicking, which recomputes the next end time and moves
 * the layer's single subscription to the ticker of the fastest rate still needed.
 */
#include "platform/anim/Layer.h"

#include "platform/anim/BasicAnimation.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ambrix::platform {

Layer::Layer() = default;

Layer::~Layer()
{
    // Unsubscribed first, because the subscription's callback captures this and must not outlive
    // the layer.
    if (ticker_) {
        ticker_->unsubscribe(subscription_);
        ticker_ = nullptr;
    }
    for (Running& running : animations_) {
        // Animations that already ended but were kept on the layer return early in end, so no
        // completion runs twice.
        end(running, false);
    }
}

LayerState Layer::presentation() const
{
    if (animations_.empty()) {
        return model_;
    }
    const double now = Clock::current().mediaTime();
    LayerState state = model_;
    for (const Running& running : animations_) {
        // Each animation gets its time since it was added and writes over the same state, in the
        // order the animations were added.
        const double elapsed = now - running.start;
        // Time is up but the frame that removes it has not come yet: it already shows nothing.
        if (running.animation->isRemovedOnCompletion() && running.animation->hasEnded(elapsed)) {
            continue;
        }
        running.animation->applyAt(elapsed, state, model_);
    }
    return state;
}

void Layer::setFrame(const QRectF& frame)
{
    LayerState next = model_;
    next.setFrame(frame);
    // Each part goes through setValue, so each part may animate under its own key path.
    setValue(QStringLiteral("bounds"), next.bounds);
    setValue(QStringLiteral("position"), next.position);
}

bool Layer::setValue(const QString& keyPath, const AnimationValue& value)
{
    const bool animate = !Transaction::disableActions() && (implicitAnimations_ || Transaction::animatesChanges());
    // Read before the model changes, and only when animating, because presentation() walks every
    // animation.
    const AnimationValue presented = animate ? presentation().value(keyPath) : AnimationValue();
    const AnimationValue before = model_.value(keyPath);
    if (!model_.setValue(keyPath, value)) {
        return false;
    }
    const AnimationValue after = model_.value(keyPath);
    // An unchanged value neither animates nor asks for display.
    if (after == before) {
        return true;
    }
    // The change has no to value, so it ends at the new model value. Using the key path as the key
    // replaces an earlier change of the same property.
    if (animate && presented.isValid() && presented.type() == after.type()) {
        BasicAnimation change(keyPath);
        change.setFromValue(presented);
        change.setDuration(Transaction::animationDuration());
        change.setTimingFunction(Transaction::animationTimingFunction());
        add(change, keyPath);
        return true;
    }
    notify();
    return true;
}

void Layer::add(const Animation& animation, const QString& key)
{
    // The presented value is taken before a replaced animation goes, so the new one continues
    // from what is on screen.
    std::unique_ptr<Animation> copy = animation.clone();
    copy->resolve(presentation());

    if (!key.isEmpty()) {
        for (auto it = animations_.begin(); it != animations_.end(); ++it) {
            if (it->key == key) {
                // Only the first animation under the key is replaced, and it leaves the list
                // before its completion is queued.
                Running replaced = std::move(*it);
                animations_.erase(it);
                end(replaced, false);
                break;
            }
        }
    }

    Running running;
    running.key = key;
    running.animation = std::move(copy);
    running.start = Clock::current().mediaTime();
    // The records taken here are held until end releases them.
    running.transactions = Transaction::enlist();
    animations_.push_back(std::move(running));
    updateTicking();
    notify();
}

void Layer::removeAnimation(const QString& key)
{
    if (key.isEmpty()) {
        return;
    }
    for (auto it = animations_.begin(); it != animations_.end(); ++it) {
        if (it->key == key) {
            Running removed = std::move(*it);
            animations_.erase(it);
            end(removed, false);
            updateTicking();
            notify();
            return;
        }
    }
}

void Layer::removeAllAnimations()
{
    if (animations_.empty()) {
        return;
    }
    // The layer is already empty while the removed animations end.
    std::vector<Running> removed = std::move(animations_);
    animations_.clear();
    for (Running& running : removed) {
        end(running, false);
    }
    updateTicking();
    notify();
}

const Animation* Layer::animation(const QString& key) const
{
    if (key.isEmpty()) {
        return nullptr;
    }
    for (const Running& running : animations_) {
        if (running.key == key) {
            return running.animation.get();
        }
    }
    return nullptr;
}

QStringList Layer::animationKeys() const
{
    QStringList keys;
    for (const Running& running : animations_) {
        if (!running.key.isEmpty()) {
            keys.append(running.key);
        }
    }
    return keys;
}

bool Layer::isAnimating() const
{
    for (const Running& running : animations_) {
        if (!running.ended) {
            return true;
        }
    }
    return false;
}

void Layer::end(Running& running, bool finished)
{
    // This guard makes the completion and the transaction release happen once per animation.
    if (running.ended) {
        return;
    }
    running.ended = true;
    // Completions run on the main queue, never inside a layer call: a completion may add
    // animations to this layer, or destroy it.
    if (const Animation::Completion& completion = running.animation->completion()) {
        // The completion is copied into the task, so it stays alive after the animation is
        // destroyed.
        DispatchQueue::main().async([completion, finished] { completion(finished); });
    }
    // Queued after the animation's own completion, so a transaction's block sees it done.
    Transaction::release(running.transactions);
    running.transactions.clear();
}

void Layer::onFrame(double time)
{
    // Most frames of a long or endless animation (a jiggle, a slow fade) end nothing: they only
    // ask for display. The scan below is exact; the margin only keeps rounding from skipping it.
    if (time < nextEnd_ - 1e-6) {
        // Example: an animation added at 10 s with offset 0 and an active duration of 2 s sets
        // nextEnd_ to 12, so a frame at 11 s only asks for display.
        notify();
        return;
    }
    std::vector<Running> finished;
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (!it->ended && it->animation->hasEnded(time - it->start)) {
            // Removed animations are collected and ended after the scan. Animations kept on the
            // layer end in place and keep their entry.
            if (it->animation->isRemovedOnCompletion()) {
                finished.push_back(std::move(*it));
                it = animations_.erase(it);
                continue;
            }
            end(*it, true);
        }
        ++it;
    }
    for (Running& running : finished) {
        end(running, true);
    }
    updateTicking();
    notify();
}

void Layer::updateNextEnd()
{
    nextEnd_ = std::numeric_limits<double>::infinity();
    for (const Running& running : animations_) {
        if (running.ended) {
            continue;
        }
        const double active = running.animation->activeDuration();
        // An animation that repeats for ever has an infinite active duration and never bounds the
        // next end.
        if (std::isfinite(active)) {
            nextEnd_ = std::min(nextEnd_, running.start + running.animation->beginOffset() + active);
        }
    }
}

void Layer::updateTicking()
{
    updateNextEnd();
    double rate = 0.0;
    for (const Running& running : animations_) {
        if (!running.ended) {
            // The fastest rate wins: animations at 30 and 120 fps put the layer on the 120 ticker.
            rate = std::max(rate, running.animation->preferredFrameRateRange().effectiveRate());
        }
    }
    // The rate stays 0 only when no animation is left unended, and then the layer stops ticking.
    FrameTicker* wanted = rate > 0.0 ? &FrameTicker::shared(FrameRateRange{rate, rate, rate}) : nullptr;
    // Staying on the same ticker leaves the existing subscription untouched.
    if (wanted == ticker_) {
        return;
    }
    if (ticker_) {
        ticker_->unsubscribe(subscription_);
    }
    ticker_ = wanted;
    subscription_ = ticker_ ? ticker_->subscribe([this](double time) { onFrame(time); }) : 0;
}

void Layer::notify()
{
    if (!needsDisplay_) {
        return;
    }
    // The handler may destroy the layer; nothing here touches it afterwards.
    const std::function<void()> handler = needsDisplay_;
    // Called through a local copy, which stays alive even if the handler replaces itself or
    // destroys the layer.
    handler();
}

} // namespace ambrix::platform
