/*
 * Mirrors the manager's toast list as ToastView cards. syncWithManager() creates cards for new ids
 * and marks missing ones as leaving. relayout() stacks the present cards upward from the bottom
 * inset and sends leaving cards sinking and fading. settle() deletes a leaving card once its move
 * ends. Each move animates a per-card Layer whose "progress" springs from 0 to 1; the layer's
 * display handler calls stepCard(), which interpolates the position and opacity between the move's
 * start and target. A generation counter, bumped by stopMotion(), makes a completion from a
 * superseded move do nothing. cardRegionChanged follows every geometry change, so the manager can
 * redo the overlay's mouse mask.
 */
#include "app/ToastsView.h"

#include "platform/ui/FlippedGeometry.h"
#include "app/ToastManager.h"
#include "app/ToastView.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/Transaction.h"

#include <QResizeEvent>

#include <cmath>

namespace ambrix {

namespace {

// A damped spring of response 0.34 s and damping fraction 0.86, released from rest; it settles
// within half a second, where the move ends.
constexpr double kSpringResponse = 0.34;
constexpr double kSpringDamping = 0.86;
constexpr double kMoveDuration = 0.5;

// Layer key shared by the spring, the model value and stepCard()'s presentation read.
const QString progressKey = QStringLiteral("progress");

} // namespace

ToastsView::ToastsView(ToastManager& manager, QWidget* parent) : QWidget(parent), manager_(manager)
{
    setObjectName(QStringLiteral("ToastsView"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&manager_, &ToastManager::toastsChanged, this, &ToastsView::syncWithManager);
    connect(&manager_, &ToastManager::bottomInsetChanged, this, &ToastsView::relayout);
    // Picks up toasts that were shown before this view existed.
    syncWithManager();
}

ToastsView::~ToastsView()
{
    // Removes running springs so no layer calls back into a view being destroyed.
    for (Card& card : cards_) {
        stopMotion(card);
    }
}

// Frames are y-up. Walking from the last size, the newest card sits at y = bottomInset and each
// older card sits above it. Example: inset 40 and heights [50, 60] give y = 40 for the second card
// and y = 40 + 60 + spacing for the first. bounds is ignored.
QList<QRectF> ToastsView::stackLayout(const QSizeF& bounds, qreal bottomInset, const QList<QSizeF>& cardSizes)
{
    Q_UNUSED(bounds);
    QList<QRectF> frames(cardSizes.size());
    qreal bottom = bottomInset;
    for (qsizetype i = cardSizes.size() - 1; i >= 0; --i) {
        frames[i] = QRectF(QPointF(leadingPadding, bottom), cardSizes[i]);
        bottom += cardSizes[i].height() + spacing;
    }
    return frames;
}

QList<ToastView*> ToastsView::cards() const
{
    QList<ToastView*> result;
    for (const QUuid& id : order_) {
        // order_ holds only ids present in cards_, kept so by syncWithManager() and settle().
        const Card& card = cards_[id];
        if (!card.leaving && card.view) {
            result.append(card.view);
        }
    }
    return result;
}

ToastView* ToastsView::cardFor(const QUuid& id) const
{
    const auto it = cards_.constFind(id);
    // A leaving card is treated as gone for lookups, though its widget lives until settle().
    return it == cards_.constEnd() || it->leaving ? nullptr : it->view.data();
}

QRegion ToastsView::cardRegion() const
{
    QRegion region;
    // Leaving cards count too, so their area keeps stopping clicks until they are deleted.
    for (const Card& card : cards_) {
        if (card.view) {
            region += card.view->geometry();
        }
    }
    return region;
}

void ToastsView::syncWithManager()
{
    QList<QUuid> shown;
    for (const ToastItem& item : manager_.toasts()) {
        shown.append(item.id);
        if (!cards_.contains(item.id)) {
            Card card;
            card.view = new ToastView(item, this);
            const QUuid id = item.id;
            ToastManager* manager = &manager_;
            // Captures the id, so the close button dismisses this toast wherever it has moved in
            // the list.
            connect(card.view, &ToastView::closeRequested, this, [manager, id] { manager->dismiss(id); });
            // Enters from below the bottom edge.
            card.view->move(QPoint(int(leadingPadding), height()));
            // Starts invisible at the bottom edge, so the move from relayout() fades it in as it
            // rises.
            card.view->setOpacity(0.0);
            card.view->show();
            cards_.insert(id, card);
        }
    }
    for (auto it = cards_.begin(); it != cards_.end(); ++it) {
        // A card is marked only once; a second sync does not restart its exit.
        if (!shown.contains(it.key()) && !it->leaving) {
            it->leaving = true;
            // A leaving card no longer takes clicks; for the moment it is still drawn, the
            // overlay keeps its area (clicks there stop at the overlay).
            if (it->view) {
                it->view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            }
        }
    }
    // Leaving cards keep their place in the drawing order until they are gone.
    QList<QUuid> order;
    // Old ids (leaving ones included) keep their places and new ids follow in the manager's order.
    // Example: order_ [A, B] and manager [B, C] give [A, B, C], with A leaving.
    for (const QUuid& id : std::as_const(order_)) {
        if (cards_.contains(id)) {
            order.append(id);
        }
    }
    for (const QUuid& id : shown) {
        if (!order.contains(id)) {
            order.append(id);
        }
    }
    order_ = order;
    relayout();
}

void ToastsView::relayout()
{
    QList<QUuid> present;
    QList<QSizeF> sizes;
    for (const QUuid& id : std::as_const(order_)) {
        const Card& card = cards_[id];
        if (!card.leaving && card.view) {
            present.append(id);
            sizes.append(QSizeF(card.view->cardSize()));
        }
    }
    // Frames come back y-up and are flipped against this view's height below.
    const QList<QRectF> frames = stackLayout(QSizeF(size()), manager_.bottomInset(), sizes);
    for (qsizetype i = 0; i < present.size(); ++i) {
        Card& card = cards_[present[i]];
        const QRectF frame = platform::toQtRect(frames[i], height());
        // Size changes at once; only position and opacity animate.
        card.view->resize(frame.size().toSize());
        moveCard(present[i], card, frame.topLeft(), 1.0);
    }
    // Keys are copied because moveCard() can call settle(), which erases from cards_.
    const QList<QUuid> ids = cards_.keys();
    for (const QUuid& id : ids) {
        Card& card = cards_[id];
        if (card.leaving && !card.exiting) {
            // Sinks from wherever it is drawn now, even mid-entry.
            card.exiting = true;
            const QPointF from = card.view ? QPointF(card.view->pos()) : QPointF();
            moveCard(id, card, from + QPointF(0, exitOffset), 0.0);
        }
    }
    emit cardRegionChanged();
}

void ToastsView::moveCard(const QUuid& id, Card& card, const QPointF& target, qreal opacity)
{
    if (!card.view) {
        settle(id);
        return;
    }
    // A move already heading to the same place and opacity is left running rather than restarted.
    if (card.moving && card.targetPosition == target && card.targetOpacity == opacity) {
        return;
    }
    card.startPosition = card.view->pos();
    card.startOpacity = card.view->opacity();
    card.targetPosition = target;
    card.targetOpacity = opacity;
    stopMotion(card);
    const bool atTarget = card.startPosition == target && card.startOpacity == opacity;
    // Jumps straight to the target when animations are off, the view is hidden or there is nothing
    // to move.
    if (!animationsEnabled_ || !isVisible() || atTarget) {
        card.view->move(target.toPoint());
        card.view->setOpacity(opacity);
        settle(id);
        return;
    }
    // Created on the first animated move and reused after that; stopMotion() only removes its
    // animations.
    if (!card.motion) {
        card.motion = std::make_shared<platform::Layer>();
        QPointer<ToastsView> self(this);
        card.motion->setNeedsDisplayHandler([self, id] {
            if (self) {
                self->stepCard(id);
            }
        });
    }
    card.moving = true;
    const quint64 generation = card.generation;
    // Response 0.34 s gives omega ≈ 18.48, stiffness ≈ 341.5 and damping ≈ 31.8, for mass 1 and
    // damping fraction 0.86.
    const double omega = 2.0 * M_PI / kSpringResponse;
    platform::SpringAnimation spring(progressKey);
    spring.setFromValue(0.0);
    spring.setToValue(1.0);
    spring.setMass(1.0);
    spring.setStiffness(omega * omega);
    spring.setDamping(2.0 * kSpringDamping * omega);
    spring.setDuration(kMoveDuration);
    QPointer<ToastsView> self(this);
    // The completion carries the generation current at this start, so finishMotion() ignores it
    // once a newer move has begun.
    platform::TransactionScope transaction([self, id, generation] {
        if (self) {
            self->finishMotion(id, generation);
        }
    });
    transaction.setDisableActions(true);
    // The model jumps to 1 with actions disabled, while the added spring drives the presentation
    // from 0 to 1.
    card.motion->setValue(progressKey, 1.0);
    card.motion->add(spring, progressKey);
}

void ToastsView::stopMotion(Card& card)
{
    // A removed move's completion finds a newer generation and does nothing.
    ++card.generation;
    card.moving = false;
    if (card.motion) {
        card.motion->removeAllAnimations();
    }
}

void ToastsView::stepCard(const QUuid& id)
{
    const auto it = cards_.find(id);
    if (it == cards_.end() || !it->view || !it->moving || !it->motion) {
        return;
    }
    // The spring is underdamped, so p can pass 1: the position overshoots, while the opacity is
    // capped at the target by min().
    const qreal p = it->motion->presentation().value(progressKey).toDouble();
    const QPointF position = it->startPosition + (it->targetPosition - it->startPosition) * p;
    it->view->move(position.toPoint());
    it->view->setOpacity(it->startOpacity + (it->targetOpacity - it->startOpacity) * std::min<qreal>(p, 1.0));
    emit cardRegionChanged();
}

void ToastsView::finishMotion(const QUuid& id, quint64 generation)
{
    const auto it = cards_.find(id);
    if (it == cards_.end() || it->generation != generation) {
        return;
    }
    // Only the current move's completion reaches settle().
    settle(id);
}

void ToastsView::settle(const QUuid& id)
{
    const auto it = cards_.find(id);
    if (it == cards_.end()) {
        return;
    }
    stopMotion(*it);
    // A present card just stops moving; a leaving card, or one whose widget is gone, is deleted
    // and removed from the map and from the order.
    if (it->leaving || !it->view) {
        delete it->view.data();
        cards_.erase(it);
        order_.removeAll(id);
        emit cardRegionChanged();
    }
}

void ToastsView::finishAnimations()
{
    // Keys are copied because settle() erases entries during the loop.
    const QList<QUuid> ids = cards_.keys();
    for (const QUuid& id : ids) {
        const auto it = cards_.find(id);
        if (it == cards_.end() || !it->moving) {
            continue;
        }
        stopMotion(*it);
        if (it->view) {
            it->view->move(it->targetPosition.toPoint());
            it->view->setOpacity(it->targetOpacity);
        }
        settle(id);
    }
    emit cardRegionChanged();
}

void ToastsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The y-up frames are flipped against the height, so a resize must recompute every position.
    relayout();
}

} // namespace ambrix
