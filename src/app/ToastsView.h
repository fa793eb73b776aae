#pragma once

#include "platform/anim/Layer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace ambrix {

class ToastManager;
class ToastView;

// The stack of toast cards of a ToastManager: newest at the bottom, at the bottom-left of the
// space, 24 points from the left and the manager's bottom inset from the bottom, 10 points between
// cards. Cards enter from below the bottom edge while fading in and leave by sinking 18 points
// while fading out, on a spring. Animations are only drawn: the list and every rule follow the
// manager at once, and a widget that is not on screen skips them.
class ToastsView : public QWidget {
    Q_OBJECT

public:
    explicit ToastsView(ToastManager& manager, QWidget* parent = nullptr);
    ~ToastsView() override;

    static constexpr qreal leadingPadding = 24.0;
    static constexpr qreal spacing = 10.0;
    static constexpr qreal exitOffset = 18.0;

    // The frames of the cards, oldest first, in y-up coordinates of a space of `bounds`.
    static QList<QRectF> stackLayout(const QSizeF& bounds, qreal bottomInset, const QList<QSizeF>& cardSizes);

    // The cards of the toasts now shown, in list order (cards still leaving are not included).
    QList<ToastView*> cards() const;
    ToastView* cardFor(const QUuid& id) const;
    // Where the cards are drawn now, leaving ones included: the only area that takes clicks.
    QRegion cardRegion() const;

    void setAnimationsEnabled(bool enabled) { animationsEnabled_ = enabled; }
    // Jumps every running animation to its end.
    void finishAnimations();

signals:
    void cardRegionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Card {
        QPointer<ToastView> view;
        bool leaving = false;
        bool exiting = false; // the leaving move has started
        // The move's progress ("progress", 0 to 1 on a spring) runs on this layer; the card is
        // placed from its presented value. Shared because the hash copies cards.
        std::shared_ptr<platform::Layer> motion;
        bool moving = false;
        // Tells the end of the running move from that of one it replaced.
        quint64 generation = 0;
        QPointF startPosition;
        qreal startOpacity = 1.0;
        QPointF targetPosition;
        qreal targetOpacity = 1.0;
    };

    void syncWithManager();
    void relayout();
    void moveCard(const QUuid& id, Card& card, const QPointF& target, qreal opacity);
    void stopMotion(Card& card);
    void stepCard(const QUuid& id);
    void finishMotion(const QUuid& id, quint64 generation);
    void settle(const QUuid& id);

    ToastManager& manager_;
    QHash<QUuid, Card> cards_;
    QList<QUuid> order_;
    bool animationsEnabled_ = true;
};

} // namespace ambrix
