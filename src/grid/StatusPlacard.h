#pragma once

#include "app/StatusView.h"
#include "platform/dispatch/DispatchQueue.h"

#include <optional>

class QRect;
class QWidget;

namespace ambrix {

// The grid's status placard (loading, no search results): a square in the middle of its area,
// above the cells. The loading placard shows only after a delay, so that a quick load never
// flashes it.
class StatusPlacard {
public:
    // Seconds between beginLoading and the loading placard.
    static constexpr double loadingDelay = 0.5;

    // The placard's area is a hidden child of `parent`.
    explicit StatusPlacard(QWidget* parent);
    ~StatusPlacard();
    StatusPlacard(const StatusPlacard&) = delete;
    StatusPlacard& operator=(const StatusPlacard&) = delete;

    QWidget* container() const { return container_; }
    // The mounted placard; null when none.
    StatusView* view() const { return view_; }
    bool isLoading() const { return type_ && *type_ == StatusViewType::loading(); }

    // Loading from now on; the placard shows after the delay unless something else came first.
    void beginLoading();
    // The loading placard due after the delay will not show.
    void cancelPendingLoading();
    void show(const StatusViewType& type);
    void hide();
    // The placard's area, in its parent's coordinates.
    void setFrame(const QRect& frame);

private:
    void centreView();

    QWidget* container_ = nullptr;
    StatusView* view_ = nullptr;
    std::optional<StatusViewType> type_;
    platform::WorkItemPtr pendingLoading_;
};

} // namespace ambrix
