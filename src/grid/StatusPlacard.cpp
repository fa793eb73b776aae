/*
 * Shows a square status view centred in a hidden container widget. beginLoading queues the loading
 * view on the main queue after loadingDelay, and a show of any other type or a hide cancels that
 * queued item. The StatusView is made on the first show, retyped on later shows, and deleted on
 * hide.
 */
#include "grid/StatusPlacard.h"

#include "grid/GridGeometry.h"

#include <QPointer>
#include <QWidget>

namespace ambrix {

StatusPlacard::StatusPlacard(QWidget* parent) : container_(new QWidget(parent))
{
    container_->setAttribute(Qt::WA_NoSystemBackground);
    container_->hide();
}

StatusPlacard::~StatusPlacard()
{
    platform::cancelAndReset(pendingLoading_);
}

void StatusPlacard::beginLoading()
{
    platform::cancelAndReset(pendingLoading_);
    type_ = StatusViewType::loading();
    container_->hide();
    QPointer<QWidget> weakContainer(container_);
    pendingLoading_ = platform::DispatchWorkItem::make([this, weakContainer] {
        // Skips the show if the container is gone, or if a hide or another type replaced the
        // loading state during the delay.
        if (weakContainer && isLoading()) {
            show(StatusViewType::loading());
        }
    });
    platform::DispatchQueue::main().asyncAfter(loadingDelay, pendingLoading_);
}

void StatusPlacard::cancelPendingLoading()
{
    platform::cancelAndReset(pendingLoading_);
}

void StatusPlacard::show(const StatusViewType& type)
{
    // A loading show leaves the queued item alone, since that item itself calls show with the
    // loading type.
    if (!(type == StatusViewType::loading())) {
        platform::cancelAndReset(pendingLoading_);
    }
    type_ = type;
    container_->show();
    container_->raise();
    if (view_) {
        view_->setType(type);
        view_->applyType();
    } else {
        view_ = new StatusView(type, container_);
        view_->show();
    }
    centreView();
}

void StatusPlacard::hide()
{
    platform::cancelAndReset(pendingLoading_);
    type_.reset();
    container_->hide();
    delete view_;
    view_ = nullptr;
}

void StatusPlacard::setFrame(const QRect& frame)
{
    container_->setGeometry(frame);
    if (view_) {
        centreView();
    }
}

void StatusPlacard::centreView()
{
    const QPointF middle = QRectF(container_->rect()).center();
    const double side = GridGeometry::statusSide;
    // Centres the square: with a 200 by 100 area and a side of 40, the view's frame starts at (80,
    // 30).
    view_->setGeometry(QRectF(middle.x() - side / 2, middle.y() - side / 2, side, side).toRect());
}

} // namespace ambrix
