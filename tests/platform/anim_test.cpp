// The layer model on the manual clock: model and presentation values, keyed animations that
// replace each other, completions, transactions, springs, groups and the frame ticker.
#include "platform/anim/AnimationGroup.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/FrameTicker.h"
#include "platform/anim/KeyframeAnimation.h"
#include "platform/anim/Layer.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/Transaction.h"

#include "support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ambrix::platform;
using ambrix::test::advance;
using ambrix::test::drainMainQueue;
using ambrix::test::manualClock;

namespace {

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Let frames left scheduled by earlier tests run out, so pending counts start clean.
        advance(100.0);
    }

    // A negative from or to value leaves that end unset, so the layer supplies it. `log`, when
    // given, records the finished flag of each completion the animation reports.
    static BasicAnimation fade(double from, double to, double duration, std::vector<bool>* log = nullptr)
    {
        BasicAnimation a(QStringLiteral("opacity"));
        if (from >= 0) {
            a.setFromValue(from);
        }
        if (to >= 0) {
            a.setToValue(to);
        }
        a.setDuration(duration);
        if (log) {
            a.setCompletion([log](bool finished) { log->push_back(finished); });
        }
        return a;
    }
};

using Log = std::vector<bool>;

} // namespace

TEST_F(AnimTest, ModelChangesAtOnceWhilePresentationAnimates)
{
    Layer layer;
    int displays = 0;
    layer.setNeedsDisplayHandler([&] { ++displays; });
    layer.setOpacity(1.0);
    layer.add(fade(0.0, -1, 1.0), QStringLiteral("fade")); // to the model value
    EXPECT_EQ(layer.opacity(), 1.0);
    EXPECT_EQ(layer.model().opacity, 1.0);
    // The presentation takes the from value as soon as the animation is added, before any frame
    // has run.
    EXPECT_DOUBLE_EQ(layer.presentation().opacity, 0.0);

    advance(0.25);
    // A quarter of the 1 s fade from 0 to 1 presents 0.25, while the model stays at 1.
    EXPECT_NEAR(layer.presentation().opacity, 0.25, 1e-6);
    EXPECT_EQ(layer.opacity(), 1.0);
    EXPECT_GT(displays, 10); // every frame asks for a repaint
    // Without a to value the animation heads for the model value as it is now.
    layer.setOpacity(0.5);
    // The progress is still 0.25, now on the way from 0 toward the new model value 0.5, which
    // gives 0.125.
    EXPECT_NEAR(layer.presentation().opacity, 0.125, 1e-6);

    advance(0.8);
    EXPECT_EQ(layer.presentation().opacity, 0.5);
    // A finished animation that is removed on completion leaves no key behind, and the
    // presentation falls back to the model.
    EXPECT_TRUE(layer.animationKeys().isEmpty());
    EXPECT_FALSE(layer.isAnimating());
}

TEST_F(AnimTest, ReplacementStartsFromThePresentedValue)
{
    Layer layer;
    Log first;
    Log second;
    BasicAnimation in = fade(0.0, 1.0, 1.0, &first);
    in.setTimingFunction(TimingFunction::easeInEaseOut());
    layer.setOpacity(1.0);
    layer.add(in, QStringLiteral("fade"));

    advance(0.3);
    const double presented = layer.presentation().opacity;
    // 0.3 s into the 1 s fade from 0 to 1 presents the curve's value at 0.3.
    EXPECT_NEAR(presented, TimingFunction::easeInEaseOut().value(0.3), 1e-6);

    // A hide without a from value takes over under the same key.
    layer.setOpacity(0.0);
    layer.add(fade(-1, 0.0, 1.0, &second), QStringLiteral("fade"));
    // With no from value, the new animation starts exactly where the old one was on screen, so
    // nothing jumps.
    EXPECT_NEAR(layer.presentation().opacity, presented, 1e-12);
    ASSERT_NE(layer.animation(QStringLiteral("fade")), nullptr);
    const auto* running = dynamic_cast<const BasicAnimation*>(layer.animation(QStringLiteral("fade")));
    ASSERT_NE(running, nullptr);
    EXPECT_NEAR(running->effectiveFromValue().toDouble(), presented, 1e-12);
    EXPECT_FALSE(running->fromValue().isValid()); // the copy keeps "no from" as given
    EXPECT_EQ(layer.animationKeys(), QStringList{QStringLiteral("fade")});

    drainMainQueue();
    EXPECT_EQ(first, Log{false}); // the replaced one was removed, not finished
    EXPECT_TRUE(second.empty());

    advance(0.5);
    // Halfway through a linear fade from `presented` to 0, the value is half of `presented`.
    EXPECT_NEAR(layer.presentation().opacity, presented * 0.5, 1e-6);
    advance(0.6);
    EXPECT_EQ(first, Log{false});
    EXPECT_EQ(second, Log{true});
    EXPECT_EQ(layer.presentation().opacity, 0.0);
}

TEST_F(AnimTest, CompletionsRunOnceWhenFinishedOrRemoved)
{
    auto layer = std::make_unique<Layer>();
    Log removed, all1, all2, gone, finished;
    layer->add(fade(0, 1, 1.0, &removed), QStringLiteral("a"));
    layer->add(fade(0, 1, 1.0, &all1), QStringLiteral("b"));
    // An animation added under an empty key still runs and still reports its completion.
    layer->add(fade(0, 1, 1.0, &all2), QString()); // without a key

    layer->removeAnimation(QStringLiteral("a"));
    // Removing an already removed or unknown key changes nothing, so the completion for "a" is
    // reported only once.
    layer->removeAnimation(QStringLiteral("a"));
    layer->removeAnimation(QStringLiteral("nothing"));
    EXPECT_TRUE(removed.empty()) << "completions wait for the main queue";
    drainMainQueue();
    EXPECT_EQ(removed, Log{false});

    // Removing everything ends both remaining animations with false. The completion already
    // reported for "a" is not repeated.
    layer->removeAllAnimations();
    advance(2.0);
    EXPECT_EQ(all1, Log{false});
    EXPECT_EQ(all2, Log{false});
    EXPECT_EQ(removed, Log{false});

    // One that stays on the layer after finishing holds its end value until it is removed,
    // and its completion does not run again then.
    layer->setOpacity(0.2);
    BasicAnimation held = fade(0.0, 1.0, 0.5, &finished);
    held.setRemovedOnCompletion(false);
    // Because the animation is not removed and its fill is forwards, it keeps presenting its end
    // value of 1 after it ends, while the model stays at 0.2.
    held.setFillMode(FillMode::forwards);
    layer->add(held, QStringLiteral("held"));
    advance(1.0);
    EXPECT_EQ(finished, Log{true});
    EXPECT_EQ(layer->animationKeys(), QStringList{QStringLiteral("held")});
    // The held animation is still listed under its key, but it no longer counts as animating.
    EXPECT_FALSE(layer->isAnimating());
    EXPECT_EQ(layer->presentation().opacity, 1.0);
    EXPECT_EQ(layer->opacity(), 0.2);
    layer->removeAnimation(QStringLiteral("held"));
    advance(0.1);
    EXPECT_EQ(finished, Log{true});
    // Removing the held animation brings back the model value and does not report its completion a
    // second time.
    EXPECT_EQ(layer->presentation().opacity, 0.2);

    // A layer that goes away ends what runs on it.
    layer->add(fade(0, 1, 1.0, &gone), QStringLiteral("gone"));
    // Destroying the layer ends the running fade. Its completion is reported with false after the
    // layer is gone.
    layer.reset();
    advance(2.0);
    EXPECT_EQ(gone, Log{false});
}

TEST_F(AnimTest, CompletionMayReplaceItsOwnAnimationOrDestroyTheLayer)
{
    // A completion that starts the next step under the same key, as a chain of fades does.
    Layer layer;
    int steps = 0;
    // Each finished step adds the next one under the same key from inside the completion. This
    // requires the layer to accept an add for the key whose completion is running. Three finished
    // steps end the chain.
    std::function<void(bool)> next = [&](bool finished) {
        if (finished && ++steps < 3) {
            BasicAnimation again = fade(0, 1, 0.2);
            again.setCompletion(next);
            layer.add(again, QStringLiteral("chain"));
        }
    };
    BasicAnimation start = fade(0, 1, 0.2);
    start.setCompletion(next);
    layer.add(start, QStringLiteral("chain"));
    // Ten steps of 0.1 s give 1 s, enough for three steps of 0.2 s plus the main-queue turns
    // between them.
    for (int i = 0; i < 10; ++i) {
        advance(0.1);
    }
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(layer.hasAnimations());

    // A completion or a repaint request that destroys the layer.
    auto doomed = std::make_unique<Layer>();
    BasicAnimation last = fade(0, 1, 0.2);
    // The completion destroys the layer that reported it. The layer must not touch itself after
    // calling it.
    last.setCompletion([&](bool) { doomed.reset(); });
    doomed->add(last, QStringLiteral("last"));
    advance(0.5);
    EXPECT_EQ(doomed, nullptr);

    auto painted = std::make_unique<Layer>();
    painted->setNeedsDisplayHandler([&] {
        // The handler destroys the layer in the middle of a frame once the fade passes 0.5.
        // Checking `painted` first keeps later repaint requests from going through a null pointer.
        if (painted && painted->isAnimating() && painted->presentation().opacity > 0.5) {
            painted.reset();
        }
    });
    painted->add(fade(0, 1, 1.0), QStringLiteral("fade"));
    advance(1.0);
    EXPECT_EQ(painted, nullptr);
}

TEST_F(AnimTest, TransactionCompletionWaitsForEveryMember)
{
    Layer a;
    Layer b;
    QStringList order;
    {
        // The scope begins a transaction when it is built and commits it at the end of the block.
        // Both animations added inside become its members.
        TransactionScope tx([&] { order << QStringLiteral("tx"); });
        BasicAnimation quick = fade(0, 1, 0.5);
        quick.setCompletion([&](bool) { order << QStringLiteral("quick"); });
        BasicAnimation slow = fade(0, 1, 1.0);
        slow.setCompletion([&](bool) { order << QStringLiteral("slow"); });
        a.add(quick, QStringLiteral("fadeIn"));
        b.add(slow, QStringLiteral("scaleIn"));
    }
    // An animation added after the commit does not hold the transaction up.
    a.add(fade(0, 1, 5.0), QStringLiteral("later"));
    advance(0.6);
    // At 0.6 s only the 0.5 s member has ended. The transaction still waits for the 1 s member.
    EXPECT_EQ(order, QStringList{QStringLiteral("quick")});
    advance(0.5);
    // The transaction's completion follows the completion of its last member.
    EXPECT_EQ(order, (QStringList{QStringLiteral("quick"), QStringLiteral("slow"), QStringLiteral("tx")}));
    advance(5.0);
    // The 5 s animation ends later without running the transaction's completion again.
    EXPECT_EQ(order.count(QStringLiteral("tx")), 1);
}

TEST_F(AnimTest, TransactionCompletionCountsRemovedMembers)
{
    Layer layer;
    int runs = 0;
    Transaction::begin();
    Transaction::setCompletion([&] { ++runs; });
    layer.add(fade(0, 1, 1.0), QStringLiteral("one"));
    layer.add(fade(0, 1, 1.0), QStringLiteral("two"));
    // An explicit begin, setCompletion and commit behave like a scope.
    Transaction::commit();

    advance(0.2);
    // A removed member counts as ended for the transaction, but "two" is still running.
    layer.removeAnimation(QStringLiteral("one"));
    advance(0.1);
    EXPECT_EQ(runs, 0) << "one member still runs";
    // Replacing the other under its key removes it: the transaction is done, once.
    layer.add(fade(-1, 0, 1.0), QStringLiteral("two"));
    advance(0.01);
    // A 0.01 s advance is enough for the transaction's completion to run on the main queue.
    EXPECT_EQ(runs, 1);
    advance(2.0);
    EXPECT_EQ(runs, 1);

    // Every member removed before the commit: the completion follows the commit.
    {
        TransactionScope tx([&] { ++runs; });
        layer.add(fade(0, 1, 1.0), QStringLiteral("x"));
        layer.removeAllAnimations();
        drainMainQueue();
        // Inside the scope nothing has been committed yet, so the completion cannot run even
        // though its only member is gone.
        EXPECT_EQ(runs, 1);
    }
    drainMainQueue();
    // After the commit, the completion runs on the next main-queue turn.
    EXPECT_EQ(runs, 2);
}

TEST_F(AnimTest, EmptyAndNestedTransactions)
{
    int empty = 0;
    Transaction::begin();
    Transaction::setCompletion([&] { ++empty; });
    Transaction::commit();
    EXPECT_EQ(empty, 0) << "runs on the next main-queue turn, not inside commit";
    drainMainQueue();
    EXPECT_EQ(empty, 1);

    // A commit without a begin, and a completion set outside any transaction, do nothing.
    Transaction::commit();
    Transaction::setCompletion([&] { ++empty; });
    drainMainQueue();
    EXPECT_EQ(empty, 1);
    // The extra commit does not push the depth below zero.
    EXPECT_EQ(Transaction::depth(), 0);

    Layer layer;
    QStringList order;
    {
        TransactionScope outer([&] { order << QStringLiteral("outer"); });
        layer.add(fade(0, 1, 0.5), QStringLiteral("short"));
        {
            TransactionScope inner([&] { order << QStringLiteral("inner"); });
            layer.add(fade(0, 1, 1.0), QStringLiteral("long"));
            // Each scope adds one level of depth while it is open.
            EXPECT_EQ(Transaction::depth(), 2);
        }
    }
    advance(0.6);
    EXPECT_TRUE(order.isEmpty()) << "the outer one waits for what was added inside the inner one";
    advance(0.5);
    // The inner transaction ends after the 1 s animation. The outer one waits for that animation
    // too, and ends right after the inner one.
    EXPECT_EQ(order, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));

    // A scope commits nested transactions left open inside it.
    {
        TransactionScope scope;
        Transaction::begin();
        Transaction::begin();
    }
    EXPECT_EQ(Transaction::depth(), 0);
}

TEST_F(AnimTest, SpringsSettleAtTheirTarget)
{
    struct Case {
        const char* name;
        double stiffness, damping;
        bool overshoots;
    };
    const Case cases[] = {
        {"under-damped", 520.0, 20.0, true},
        {"critically damped", 100.0, 20.0, false},
        {"over-damped", 100.0, 40.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        Log done;
        layer.setPosition(QPointF(100, 50));
        SpringAnimation spring(QStringLiteral("position.x"));
        spring.setStiffness(c.stiffness);
        spring.setDamping(c.damping);
        spring.setFromValue(0.0);
        spring.setCompletion([&](bool finished) { done.push_back(finished); });
        layer.add(spring, QStringLiteral("pageScroll"));

        double most = 0.0;
        const double settle = spring.settlingDuration();
        // The loop steps 0.01 s at a time up to just before the settling time, tracking the peak
        // x. Only x is animated, so y must stay at the model value of 50.
        for (double t = 0.0; t < settle - 0.01; t += 0.01) {
            advance(0.01);
            most = std::max(most, layer.presentation().position.x());
            EXPECT_EQ(layer.presentation().position.y(), 50.0);
        }
        // Only the under-damped case may pass the target x of 100.
        EXPECT_EQ(most > 100.0, c.overshoots) << "peak " << most;
        // With no to value, the spring heads for the model x of 100 and is near it by the settling
        // time.
        EXPECT_NEAR(layer.presentation().position.x(), 100.0, 0.2);
        advance(0.1);
        EXPECT_EQ(done, Log{true});
        // Once the spring has ended and been removed, the presentation is the model again.
        EXPECT_EQ(layer.presentation().position, QPointF(100, 50));
    }
}

TEST_F(AnimTest, GroupRunsItsChildrenTogether)
{
    Layer layer;
    layer.setOpacity(1.0);
    layer.setScale(1.0);

    BasicAnimation opacity = fade(0.0, 1.0, 0.5);
    BasicAnimation scale(QStringLiteral("transform.scale"));
    scale.setFromValue(2.0);
    scale.setToValue(1.0);
    scale.setDuration(1.0);
    // Because of the offset, the scale runs from 0.2 s to 1.2 s. The group's length follows from
    // that latest end.
    scale.setBeginOffset(0.2);
    AnimationGroup group;
    group.addAnimation(opacity);
    group.addAnimation(scale);
    EXPECT_DOUBLE_EQ(group.duration(), 1.2) << "lasts until its last child ends";
    EXPECT_EQ(group.animationCount(), 2);

    Log done;
    group.setCompletion([&](bool finished) { done.push_back(finished); });
    layer.add(group, QStringLiteral("scaleIn"));
    advance(0.1);
    // 0.1 s into the 0.5 s opacity fade from 0 to 1 gives 0.2.
    EXPECT_NEAR(layer.presentation().opacity, 0.2, 1e-6);
    EXPECT_EQ(layer.presentation().transform.scaleX, 1.0) << "the scale waits for its offset";
    advance(0.6);
    EXPECT_EQ(layer.presentation().opacity, 1.0) << "the opacity child has ended";
    // At 0.7 s the scale is 0.5 s into its 1 s run from 2 to 1, which gives 1.5 on both axes.
    EXPECT_NEAR(layer.presentation().transform.scaleX, 1.5, 1e-6);
    EXPECT_NEAR(layer.presentation().transform.scaleY, 1.5, 1e-6);
    advance(0.45);
    // At 1.15 s the group is still short of its 1.2 s length.
    EXPECT_TRUE(done.empty());
    advance(0.1);
    EXPECT_EQ(done, Log{true});

    // A shorter duration of its own cuts the children off.
    group.setDuration(0.6);
    done.clear();
    layer.add(group, QStringLiteral("scaleIn"));
    advance(0.55);
    // At 0.55 s the scale is 0.35 s in, so it shows 2 − 0.35 = 1.65.
    EXPECT_NEAR(layer.presentation().transform.scaleX, 1.65, 1e-6);
    advance(0.1);
    EXPECT_EQ(done, Log{true});
    // Cut off at 0.6 s, the group reports finished and is removed, and the model scale of 1 shows
    // again.
    EXPECT_EQ(layer.presentation().transform.scaleX, 1.0);
}

TEST_F(AnimTest, HeldGroupReversedFromWhereItIsSeen)
{
    // The show and hide of a panel: a group of scale and opacity held at its end, reversed
    // halfway from the values on screen by another group after removing everything.
    Layer layer;
    // The children get no duration of their own. The group's 0.24 s and its curve time them both,
    // and it holds its end values on the layer.
    auto group = [](const LayerState& from, double scaleTo, double opacityTo, const TimingFunction& timing) {
        BasicAnimation scale(QStringLiteral("transform.scale"));
        scale.setFromValue(from.transform.scaleX);
        scale.setToValue(scaleTo);
        BasicAnimation opacity(QStringLiteral("opacity"));
        opacity.setFromValue(from.opacity);
        opacity.setToValue(opacityTo);
        AnimationGroup g;
        g.addAnimation(scale);
        g.addAnimation(opacity);
        g.setDuration(0.24);
        g.setTimingFunction(timing);
        g.setFillMode(FillMode::forwards);
        g.setRemovedOnCompletion(false);
        return g;
    };
    layer.setOpacity(0.0);
    layer.setScale(1.05);
    Log showEnded;
    {
        TransactionScope tx([&] { showEnded.push_back(true); });
        layer.add(group(layer.presentation(), 1.0, 1.0, TimingFunction::easeOut()), QStringLiteral("scaleIn"));
    }
    advance(0.12);
    const LayerState halfway = layer.presentation();
    // With ease-out, the opacity is already more than half way at half time, but it has not
    // reached 1.
    EXPECT_GT(halfway.opacity, 0.5); // ease-out is ahead at half time
    EXPECT_LT(halfway.opacity, 1.0);
    EXPECT_LT(halfway.transform.scaleX, 1.05);

    layer.removeAllAnimations();
    // The reverse group starts from the values seen halfway, so removing the show and adding the
    // hide causes no jump.
    layer.add(group(halfway, 1.05, 0.0, TimingFunction::easeIn()), QStringLiteral("scaleOut"));
    EXPECT_NEAR(layer.presentation().opacity, halfway.opacity, 1e-12);
    EXPECT_NEAR(layer.presentation().transform.scaleX, halfway.transform.scaleX, 1e-12);
    drainMainQueue();
    // Removing the show's animations ends its transaction once, and it is not reported again
    // later.
    EXPECT_EQ(showEnded.size(), 1u) << "the show's transaction ends when its animations are removed";

    advance(0.5);
    // Held at its end although the model never changed.
    EXPECT_EQ(layer.presentation().opacity, 0.0);
    EXPECT_DOUBLE_EQ(layer.presentation().transform.scaleX, 1.05);
    EXPECT_FALSE(layer.isAnimating());
    EXPECT_EQ(layer.animationKeys(), QStringList{QStringLiteral("scaleOut")});
    EXPECT_EQ(showEnded.size(), 1u);
}

TEST_F(AnimTest, PartialKeyPathsComposeWithTheRest)
{
    Layer layer;
    layer.setTransform(LayerTransform::rotated(0.3));
    BasicAnimation scale(QStringLiteral("transform.scale"));
    scale.setFromValue(1.0);
    scale.setToValue(2.0);
    scale.setDuration(1.0);
    layer.add(scale, QStringLiteral("scale"));
    BasicAnimation shift(QStringLiteral("transform.translation.x"));
    shift.setFromValue(-10.0);
    shift.setToValue(0.0);
    shift.setDuration(1.0);
    layer.add(shift, QStringLiteral("resetPageDrag"));
    advance(0.5);
    const LayerTransform t = layer.presentation().transform;
    // The model's rotation of 0.3 is not touched by either partial animation.
    EXPECT_DOUBLE_EQ(t.rotation, 0.3);
    EXPECT_NEAR(t.scaleX, 1.5, 1e-6);
    EXPECT_NEAR(t.scaleY, 1.5, 1e-6);
    // Halfway through −10 → 0, the x translation is −5. The y translation keeps the model value.
    EXPECT_NEAR(t.translation.x(), -5.0, 1e-6);
    EXPECT_EQ(t.translation.y(), 0.0);
    // A whole-transform animation added later wins over both.
    BasicAnimation whole(QStringLiteral("transform"));
    whole.setToValue(LayerTransform::scaling(1.4));
    whole.setDuration(1.0);
    layer.add(whole, QStringLiteral("open.app.scale"));
    advance(0.25);
    const LayerTransform w = layer.presentation().transform;
    // The whole-transform animation starts from the transform presented when it was added
    // (rotation 0.3, scale 1.5, x −5) and covers the partial animations. A quarter of the way to
    // scaling(1.4), the values are 0.225, 1.475 and −3.75.
    EXPECT_NEAR(w.rotation, 0.3 * 0.75, 1e-6);
    EXPECT_NEAR(w.scaleX, 1.5 + (1.4 - 1.5) * 0.25, 1e-6);
    EXPECT_NEAR(w.translation.x(), -5.0 * 0.75, 1e-6);
    advance(1.0);
    // Once every animation has ended, the presented transform is the model transform again.
    EXPECT_EQ(layer.presentation().transform, layer.transform()) << "back to the model once all end";
}

TEST_F(AnimTest, JiggleRepeatsForeverFromItsOffset)
{
    Layer layer;
    const double a = 0.027;
    KeyframeAnimation rotation(QStringLiteral("transform.rotation"));
    rotation.setValues({-a, a});
    rotation.setDuration(0.11);
    rotation.setAutoreverses(true);
    rotation.setRepeatCount(Animation::infinity);
    // The swing waits 0.02 s. Each pass from −a to a, or back, takes 0.11 s with ease-in-out
    // timing.
    rotation.setBeginOffset(0.02);
    rotation.setTimingFunction(TimingFunction::easeInEaseOut());
    rotation.setRemovedOnCompletion(false);
    Log done;
    rotation.setCompletion([&](bool finished) { done.push_back(finished); });
    layer.add(rotation, QStringLiteral("jiggle.rotation"));

    advance(0.01);
    EXPECT_EQ(layer.presentation().transform.rotation, 0.0) << "the model until its offset has passed";
    advance(0.01 + 0.055);
    // At 0.075 s the first swing is 0.055 s of 0.11 s in, which is the midpoint of a symmetric
    // curve between −a and a, so 0.
    EXPECT_NEAR(layer.presentation().transform.rotation, 0.0, 1e-6); // half a swing
    advance(0.055);
    // At 0.13 s the forward swing ends at a.
    EXPECT_NEAR(layer.presentation().transform.rotation, a, 1e-6);
    advance(0.11);
    // At 0.24 s the reversed swing has come back to −a.
    EXPECT_NEAR(layer.presentation().transform.rotation, -a, 1e-6); // and back
    advance(60.0);
    // With an infinite repeat count the jiggle is still running after a minute and has not
    // reported completion.
    EXPECT_TRUE(layer.isAnimating());
    EXPECT_TRUE(done.empty());
    layer.removeAnimation(QStringLiteral("jiggle.rotation"));
    drainMainQueue();
    EXPECT_EQ(done, Log{false});

    // With a backwards fill the first value shows during the offset.
    rotation.setFillMode(FillMode::backwards);
    rotation.setCompletion({}); // `done` is gone when the layer's end reports
    layer.add(rotation, QStringLiteral("jiggle.rotation"));
    EXPECT_NEAR(layer.presentation().transform.rotation, -a, 1e-12);
}

TEST_F(AnimTest, ImplicitAnimationsFollowTheTransaction)
{
    Layer plain;
    plain.setOpacity(0.2);
    EXPECT_FALSE(plain.hasAnimations());
    // Without implicit animations, setting a value shows it at once.
    EXPECT_EQ(plain.presentation().opacity, 0.2);

    Layer layer;
    layer.setImplicitAnimationsEnabled(true);
    layer.setOpacity(0.2);
    ASSERT_NE(layer.animation(QStringLiteral("opacity")), nullptr);
    // With implicit animations on, the change is animated under a key named after the property. It
    // starts from the old presented value of 1.
    EXPECT_EQ(layer.presentation().opacity, 1.0);
    advance(0.3);
    // The implicit animation has ended within 0.3 s.
    EXPECT_EQ(layer.presentation().opacity, 0.2);
    {
        TransactionScope tx;
        // With actions disabled, changes made in the transaction show at once even on a layer that
        // animates implicitly.
        tx.setDisableActions(true);
        layer.setOpacity(0.9);
        layer.setFrame(QRectF(0, 0, 10, 10));
    }
    EXPECT_FALSE(layer.hasAnimations());
    EXPECT_EQ(layer.presentation().opacity, 0.9);

    // A transaction may animate every change, with its own duration and curve, and its
    // completion waits for those animations.
    int done = 0;
    {
        TransactionScope tx([&] { ++done; });
        tx.setAnimatesChanges(true);
        tx.setAnimationDuration(0.28);
        tx.setAnimationTimingFunction(TimingFunction::linear());
        // The transaction animates the change even though this layer has implicit animations off.
        plain.setOpacity(1.0);
        plain.setOpacity(1.0); // no change, no new animation
    }
    EXPECT_EQ(plain.animationKeys(), QStringList{QStringLiteral("opacity")});
    advance(0.14);
    // Halfway through a linear 0.28 s fade from 0.2 to 1.0, the value is 0.6.
    EXPECT_NEAR(plain.presentation().opacity, 0.6, 1e-6);
    EXPECT_EQ(done, 0);
    advance(0.2);
    // The completion waits for the animation the transaction created and runs after it ends at
    // 0.28 s.
    EXPECT_EQ(done, 1);
}

TEST_F(AnimTest, TickerRespectsItsFrameRateRange)
{
    struct Case {
        FrameRateRange range;
        double rate;
    };
    // Going by these cases, the three numbers act as a minimum, a maximum and a preferred rate. A
    // preferred rate inside the range is used, and one outside it is pulled to the nearer bound
    // (30 in 60…120 gives 60, 90 in 30…60 gives 60). A range of all zeros gives 60, and a maximum
    // of 0 leaves the minimum of 90.
    const Case cases[] = {
        {{60, 120, 120}, 120}, {{60, 240, 120}, 120}, {{60, 60, 60}, 60},  {{60, 60, 0}, 60},
        {{60, 120, 30}, 60},   {{30, 60, 90}, 60},    {{0, 0, 0}, 60},     {{90, 0, 0}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_DOUBLE_EQ(c.range.effectiveRate(), c.rate);
        FrameTicker ticker(c.range);
        int frames = 0;
        double lastTime = 0.0;
        const auto id = ticker.subscribe([&](double time) {
            ++frames;
            lastTime = time;
        });
        advance(1.0);
        // One second at the effective rate gives about that many frames.
        EXPECT_NEAR(frames, c.rate, 1.0);
        // The time passed to the last frame is within one frame interval of the clock.
        EXPECT_NEAR(lastTime, manualClock().mediaTime(), 1.0 / c.rate + 1e-6);
        ticker.unsubscribe(id);
    }
}

TEST_F(AnimTest, TickerRunsOnlyWhileSubscribed)
{
    // Frames left pending by other objects are counted so that only the ticker's own frames are
    // compared.
    const std::size_t idle = manualClock().pendingCount();
    FrameTicker ticker(FrameRateRange{60, 120, 120});
    EXPECT_FALSE(ticker.isRunning());
    int a = 0;
    int b = 0;
    FrameTicker::SubscriptionId second = 0;
    const auto first = ticker.subscribe([&](double) {
        // Subscribers may leave and join from inside a frame.
        if (++a == 3) {
            second = ticker.subscribe([&](double) { ++b; });
        }
    });
    EXPECT_TRUE(ticker.isRunning());
    // The first subscriber starts the ticker, and exactly one frame is scheduled.
    EXPECT_EQ(manualClock().pendingCount(), idle + 1);
    advance(0.1);
    // On the third frame the first subscriber added the second one.
    EXPECT_EQ(ticker.subscriberCount(), 2);
    EXPECT_EQ(manualClock().pendingCount(), idle + 1) << "one frame scheduled at a time";
    ticker.unsubscribe(first);
    ticker.unsubscribe(second);
    // With no subscribers left, the ticker stops.
    EXPECT_FALSE(ticker.isRunning());
    const quint64 frames = ticker.frameCount();
    advance(0.1);
    EXPECT_EQ(manualClock().pendingCount(), idle);
    // After stopping, no frame is pending and the frame count stays the same.
    EXPECT_EQ(ticker.frameCount(), frames);
    EXPECT_GT(b, 0);
}

TEST_F(AnimTest, TickerFrameReachesThoseSubscribedWhenItBegan)
{
    FrameTicker ticker(FrameRateRange{60, 60, 60});
    std::vector<QString> calls;
    FrameTicker::SubscriptionId first = 0;
    FrameTicker::SubscriptionId second = 0;
    FrameTicker::SubscriptionId third = 0;
    FrameTicker::SubscriptionId joined = 0;
    int frame = 0;
    first = ticker.subscribe([&](double) {
        calls.push_back(QStringLiteral("first"));
        if (++frame == 1) {
            // Leaves itself, drops one that comes later in this frame, and lets one join.
            ticker.unsubscribe(first);
            // third is dropped before its turn in this frame, so it is not called.
            ticker.unsubscribe(third);
            // joined is added during the frame, so it is called only from the next frame on.
            joined = ticker.subscribe([&](double) { calls.push_back(QStringLiteral("joined")); });
            EXPECT_FALSE(ticker.isSubscribed(first));
            EXPECT_FALSE(ticker.isSubscribed(third));
            EXPECT_TRUE(ticker.isSubscribed(joined));
            EXPECT_EQ(ticker.subscriberCount(), 2);
        }
    });
    second = ticker.subscribe([&](double) { calls.push_back(QStringLiteral("second")); });
    third = ticker.subscribe([&](double) { calls.push_back(QStringLiteral("third")); });

    advance(1.0 / 60.0 + 1e-6);
    // Only the subscribers still present when it was their turn ran in the first frame.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    calls.clear();
    advance(1.0 / 60.0);
    // Calls follow the order of subscription, so second runs before joined.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("second"), QStringLiteral("joined")}));
    EXPECT_EQ(ticker.subscriberCount(), 2);

    // Leaving and joining between frames, many at once.
    std::vector<FrameTicker::SubscriptionId> many;
    int manyCalls = 0;
    for (int i = 0; i < 50; ++i) {
        many.push_back(ticker.subscribe([&](double) { ++manyCalls; }));
    }
    for (std::size_t i = 0; i < many.size(); i += 2) {
        ticker.unsubscribe(many[i]);
    }
    ticker.unsubscribe(second);
    // Unsubscribing the same id twice has no further effect.
    ticker.unsubscribe(second);
    // The count is joined plus the 25 odd-indexed subscribers of the 50 added.
    EXPECT_EQ(ticker.subscriberCount(), 26);
    calls.clear();
    advance(1.0 / 60.0);
    // Only the 25 remaining subscribers from the batch are called.
    EXPECT_EQ(manyCalls, 25);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("joined")}));
    ticker.unsubscribe(joined);
    for (std::size_t i = 1; i < many.size(); i += 2) {
        ticker.unsubscribe(many[i]);
    }
    // Removing the last subscribers stops the ticker.
    EXPECT_FALSE(ticker.isRunning());
}

TEST_F(AnimTest, FiniteAnimationsEndOnTimeBesideAnEndlessOne)
{
    Layer layer;
    BasicAnimation spin(QStringLiteral("transform.rotation"));
    spin.setFromValue(0.0);
    spin.setToValue(1.0);
    spin.setDuration(0.3);
    spin.setAutoreverses(true);
    spin.setRepeatCount(Animation::infinity);
    spin.setBeginOffset(0.05);
    spin.setRemovedOnCompletion(false);
    // The spin repeats forever and is never removed on completion, so the layer keeps animating
    // while the finite animations are checked.
    layer.add(spin, QStringLiteral("spin"));
    advance(0.2);

    Log log;
    layer.add(fade(0, 1, 0.5, &log), QStringLiteral("fade"));
    BasicAnimation held = fade(0, 1, 0.25);
    held.setKeyPath(QStringLiteral("cornerRadius"));
    held.setRemovedOnCompletion(false);
    held.setCompletion([&log](bool finished) { log.push_back(finished); });
    // The held animation is not removed when it ends, so it reports finished but stays listed
    // under its key.
    layer.add(held, QStringLiteral("held"));
    advance(0.24);
    drainMainQueue();
    // At 0.24 s, the 0.25 s held animation has not ended yet.
    EXPECT_TRUE(log.empty());
    advance(0.04);
    drainMainQueue();
    // At 0.28 s the held animation has ended and reported true. The 0.5 s fade is still running,
    // so all three keys remain.
    EXPECT_EQ(log, Log({true})) << "the held one ends on a frame past its end";
    EXPECT_EQ(layer.animationKeys(), QStringList({QStringLiteral("spin"), QStringLiteral("fade"), QStringLiteral("held")}));
    advance(0.28);
    drainMainQueue();
    EXPECT_EQ(log, Log({true, true}));
    // At 0.56 s the fade has ended and been removed, while the held animation stays listed.
    EXPECT_EQ(layer.animationKeys(), QStringList({QStringLiteral("spin"), QStringLiteral("held")}));
    EXPECT_TRUE(layer.isAnimating());

    // One added later, shorter than the time already run, still ends on time.
    layer.add(fade(0, 1, 0.1, &log), QStringLiteral("late"));
    // The late fade's time is counted from when it was added. At 0.08 s of its 0.1 s it has not
    // ended.
    advance(0.08);
    drainMainQueue();
    EXPECT_EQ(log, Log({true, true}));
    advance(0.04);
    drainMainQueue();
    EXPECT_EQ(log, Log({true, true, true}));
    layer.removeAnimation(QStringLiteral("spin"));
    advance(0.1);
    // Once the spin is removed, only the held one is left, and it no longer animates.
    EXPECT_FALSE(layer.isAnimating());
}

TEST_F(AnimTest, LayerTicksWhileAnimatingAndStopsWhenIdle)
{
    const std::size_t idle = manualClock().pendingCount();
    Layer layer;
    int displays = 0;
    layer.setNeedsDisplayHandler([&] { ++displays; });
    BasicAnimation fast = fade(0, 1, 0.5);
    // The preferred rate of 240 lies within 60…240, so the layer ticks at 240 frames a second.
    fast.setPreferredFrameRateRange(FrameRateRange{60, 240, 240});
    layer.add(fast, QStringLiteral("fade"));
    EXPECT_TRUE(layer.isAnimating());
    // The running animation needs exactly one scheduled frame.
    EXPECT_EQ(manualClock().pendingCount(), idle + 1);
    displays = 0;
    advance(0.25);
    // 0.25 s at 240 frames a second gives about 60 repaint requests.
    EXPECT_NEAR(displays, 60, 2) << "frames at the animation's preferred rate";
    advance(0.3);
    // The 0.5 s fade has ended by 0.55 s.
    EXPECT_FALSE(layer.isAnimating());
    advance(0.1);
    EXPECT_EQ(manualClock().pendingCount(), idle) << "no frames once nothing runs";
    const int settled = displays;
    advance(1.0);
    // Once idle, the layer no longer asks for repaints.
    EXPECT_EQ(displays, settled);
}

namespace {

// A widget that paints a square from a layer's presentation, as views do.
class SquareView : public QWidget {
public:
    SquareView()
    {
        resize(100, 100);
        // The 40 × 40 bounds placed at (50, 50) put the square in the middle of the 100 × 100
        // widget, as the checks below show.
        layer.setBounds(QRectF(0, 0, 40, 40));
        layer.setPosition(QPointF(50, 50));
        // Each repaint request from the layer schedules a widget update, so every animation frame
        // is painted.
        layer.setNeedsDisplayHandler([this] { update(); });
    }

    Layer layer;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        // Painting reads the presentation, not the model, so opacity and transform are taken
        // mid-animation.
        const LayerState shown = layer.presentation();
        painter.setOpacity(shown.opacity);
        // The layer's matrix to its parent places the bounds in widget coordinates, including the
        // scale about the centre.
        painter.setTransform(shown.matrixToParent());
        painter.fillRect(shown.bounds, Qt::white);
    }
};

} // namespace

TEST_F(AnimTest, ViewPaintsThePresentation)
{
    SquareView view;
    BasicAnimation grow(QStringLiteral("transform.scale"));
    grow.setFromValue(1.0);
    grow.setToValue(2.0);
    grow.setDuration(1.0);
    // The model scale is set to the animation's end value first, so the square stays at 2 after
    // the animation ends.
    view.layer.setScale(2.0);
    view.layer.add(grow, QStringLiteral("grow"));
    view.layer.add(fade(0.0, 1.0, 1.0), QStringLiteral("fade"));
    advance(0.5);
    const QImage image = view.grab().toImage();
    // Scale 1.5 about the centre: a 60-point square from 20 to 80, at half opacity.
    EXPECT_NEAR(qGray(image.pixel(50, 50)), 128, 3);
    // x = 22 lies just inside the left edge at 20, and x = 18 lies just outside it.
    EXPECT_NEAR(qGray(image.pixel(22, 50)), 128, 3);
    EXPECT_EQ(qGray(image.pixel(18, 50)), 0);
    EXPECT_EQ(qGray(image.pixel(50, 82)), 0);
    // Hit testing reads the model: the full 80-point square.
    EXPECT_EQ(view.layer.model().mappedBounds(), QRectF(10, 10, 80, 80));
}
