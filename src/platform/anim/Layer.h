#pragma once

#include "platform/anim/Animation.h"
#include "platform/anim/AnimationValue.h"
#include "platform/anim/FrameTicker.h"
#include "platform/anim/LayerState.h"
#include "platform/anim/Transaction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ambrix::platform {

// A view's animatable surface. Each property has a model value, which a setter changes at once
// (layout and hit testing read it), and a presentation value, which is what the screen shows now:
// the model value unless animations run, then the value they compute for the current media time
// of Clock::current().
//
// Animations are added under keys. Adding one under a key that is in use removes the old one
// first (its completion runs with false); an animation without a from value starts from the value
// presented at that moment, so a reversal continues from where the layer is seen.
//
// While an animation is running the layer subscribes to the shared FrameTicker of the fastest
// frame-rate range its animations ask for; on each frame it ends the animations whose time is up
// (their completions run on the main queue) and calls the needs-display handler, in which the
// owning widget calls update() and later paints presentation(). Once nothing runs it unsubscribes.
//
// Setters do not animate unless implicit animations are enabled on the layer (or the open
// Transaction animates changes) and the transaction does not disable actions; then a change
// animates from the presented value to the new model value under the key path as key.
//
// Main thread only. Destroying a layer removes its animations (their completions run with false).
class Layer {
public:
    Layer();
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    const LayerState& model() const { return model_; }
    // The values on screen at the current media time.
    LayerState presentation() const;

    double opacity() const { return model_.opacity; }
    void setOpacity(double opacity) { setValue(QStringLiteral("opacity"), opacity); }
    QPointF position() const { return model_.position; }
    void setPosition(const QPointF& position) { setValue(QStringLiteral("position"), position); }
    QPointF anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(const QPointF& anchor) { setValue(QStringLiteral("anchorPoint"), anchor); }
    QRectF bounds() const { return model_.bounds; }
    void setBounds(const QRectF& bounds) { setValue(QStringLiteral("bounds"), bounds); }
    QRectF frame() const { return model_.frame(); }
    // Sets the position and the bounds' size (see LayerState::setFrame).
    void setFrame(const QRectF& frame);
    LayerTransform transform() const { return model_.transform; }
    void setTransform(const LayerTransform& transform) { setValue(QStringLiteral("transform"), transform); }
    void setScale(double scale) { setValue(QStringLiteral("transform.scale"), scale); }
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double radius) { setValue(QStringLiteral("cornerRadius"), radius); }
    QColor backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(const QColor& color) { setValue(QStringLiteral("backgroundColor"), color); }

    // Any property by key path (LayerState lists them), the owner's own ones included.
    AnimationValue value(const QString& keyPath) const { return model_.value(keyPath); }
    // False when the value does not fit the key path.
    bool setValue(const QString& keyPath, const AnimationValue& value);

    void setImplicitAnimationsEnabled(bool enabled) { implicitAnimations_ = enabled; }

    // Adds a copy of `animation` under `key` (an empty key never replaces anything and cannot be
    // looked up or removed alone).
    void add(const Animation& animation, const QString& key = QString());
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    // The animation under `key` as it runs on this layer (with its resolved from values), or null.
    const Animation* animation(const QString& key) const;
    // Keys of the animations on the layer, oldest first; finished animations that stay on the
    // layer (not removed on completion) are included.
    QStringList animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }
    // Whether an animation has yet to finish (the layer then ticks).
    bool isAnimating() const;

    // Called whenever what the layer shows may have changed: a model change, an animation added
    // or removed, and every frame while animations run. Typically [widget] { widget->update(); }.
    void setNeedsDisplayHandler(std::function<void()> handler) { needsDisplay_ = std::move(handler); }

private:
    struct Running {
        QString key;
        std::unique_ptr<Animation> animation;
        double start = 0.0;
        std::vector<std::shared_ptr<Transaction::Record>> transactions;
        bool ended = false;
    };

    void end(Running& running, bool finished);
    void onFrame(double time);
    void updateTicking();
    // Recomputes nextEnd_ after the animations changed.
    void updateNextEnd();
    void notify();

    LayerState model_;
    std::vector<Running> animations_;
    bool implicitAnimations_ = false;
    std::function<void()> needsDisplay_;
    FrameTicker* ticker_ = nullptr;
    FrameTicker::SubscriptionId subscription_ = 0;
    // The earliest media time at which an animation that has not ended may end (infinity while
    // every one repeats for ever): frames before it have nothing to end and only ask for display.
    double nextEnd_ = 0.0;
};

} // namespace ambrix::platform
