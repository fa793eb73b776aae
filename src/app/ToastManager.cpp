/*
 * Keeps the list of shown toasts and a parentless overlay widget that attach() places over a root
 * view, with a ToastsView inside it and an event filter that keeps both sized to the root view.
 * showToast() appends an item and emits toastsChanged, which the view follows. A positive duration
 * schedules a work item on the main dispatch queue that later removes the toast and runs its
 * callback. dismiss() and removeToast() drop an id from the toast list, the work-item hash and the
 * callback hash, so all three stay keyed by the same ids. updateBottomInset() turns the window
 * frame and the visible screen frame into y-up rectangles and emits bottomInsetChanged only when
 * the inset moves.
 */
#include "app/ToastManager.h"

#include "app/AssetCatalog.h"
#include "platform/ui/FlippedGeometry.h"
#include "app/ScreenHelpers.h"
#include "app/ToastsView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace ambrix {

QString toastSymbolName(ToastType type)
{
    switch (type) {
    case ToastType::info: return QStringLiteral("info.circle.fill");
    case ToastType::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case ToastType::error: return QStringLiteral("xmark.octagon.fill");
    }
    // Reached only when the switch falls through, for a value outside the three named cases.
    return QStringLiteral("info.circle.fill");
}

QColor toastIconColor(ToastType type)
{
    switch (type) {
    case ToastType::info: return AssetCatalog::colorNamed(QStringLiteral("Pro"));
    case ToastType::warning: return QColor::fromRgb(245, 166, 35);
    case ToastType::error: return QColor::fromRgb(226, 85, 85);
    }
    return AssetCatalog::colorNamed(QStringLiteral("Pro"));
}

ToastManager& ToastManager::shared()
{
    // Allocated on the first call and not deleted here, so the returned reference stays valid for
    // the rest of the run.
    static ToastManager* manager = new ToastManager();
    return *manager;
}

// The overlay starts with no parent and ignores the mouse; attach() gives it a parent, and
// applyPassThrough() decides later whether it takes clicks.
ToastManager::ToastManager(QObject* parent) : QObject(parent), containerView_(new QWidget())
{
    containerView_->setObjectName(QStringLiteral("ToastContainer"));
    containerView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

ToastManager::~ToastManager()
{
    // Cancelled items do not fire. Their lambdas also hold a QPointer, so one that fired anyway
    // would find the manager gone.
    for (const platform::WorkItemPtr& item : std::as_const(dismissWorkItems_)) {
        item->cancel();
    }
    dismissWorkItems_.clear();
    autoDismissCallbacks_.clear();
    if (rootView_) {
        // Stops the root view from calling eventFilter() on a destroyed manager.
        rootView_->removeEventFilter(this);
    }
    // The overlay shows this manager's list, so it goes with the manager.
    delete containerView_.data();
}

ToastsView* ToastManager::hostingView() const
{
    return hostingView_;
}

void ToastManager::ensureOverlay()
{
    // The overlay dies with a root view that is destroyed; a later attach makes it again.
    if (!containerView_) {
        // Same setup as in the constructor, so a recreated overlay starts out ignoring the mouse
        // as well.
        containerView_ = new QWidget();
        containerView_->setObjectName(QStringLiteral("ToastContainer"));
        containerView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}

void ToastManager::attach(QWidget* rootView, QWidget* window)
{
    if (!rootView) {
        return;
    }
    ensureOverlay();
    // setParent() hides a widget, so show() must follow. raise() puts the overlay above children
    // that the root view already had.
    if (containerView_->parentWidget() != rootView) {
        containerView_->setParent(rootView);
        containerView_->setGeometry(rootView->rect());
        containerView_->raise();
        containerView_->show();
    }
    // Made once, as a child of the overlay. If the overlay was destroyed with its root view, this
    // child went with it and the QPointer is null again.
    if (!hostingView_) {
        hostingView_ = new ToastsView(*this, containerView_);
        hostingView_->setGeometry(rootView->rect());
        hostingView_->show();
        connect(hostingView_, &ToastsView::cardRegionChanged, this, &ToastManager::applyPassThrough);
    }
    // The filter is swapped only when the root view changes, so it follows exactly one root view.
    if (rootView_ != rootView) {
        if (rootView_) {
            rootView_->removeEventFilter(this);
        }
        rootView->installEventFilter(this);
    }
    rootView_ = rootView;
    hostWindow_ = window;
    // Sizes the overlay first, then rebuilds the click mask for the cards at their new place.
    layoutOverlay();
    applyPassThrough();
}

bool ToastManager::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay follows the root view's size, like a view that resizes with its superview.
    if (watched == rootView_ && event->type() == QEvent::Resize && containerView_) {
        containerView_->setGeometry(rootView_->rect());
        if (hostingView_) {
            hostingView_->setGeometry(containerView_->rect());
        }
    }
    // The base result lets the resize event still reach the root view.
    return QObject::eventFilter(watched, event);
}

void ToastManager::layoutOverlay()
{
    if (!rootView_) {
        return;
    }
    if (containerView_) {
        containerView_->setGeometry(rootView_->rect());
    }
    if (hostingView_) {
        hostingView_->setGeometry(rootView_->rect());
    }
    updateBottomInset();
}

void ToastManager::applyPassThrough()
{
    if (!containerView_) {
        return;
    }
    // Only the toast cards take clicks; everywhere else the overlay lets them through to the
    // content behind it. An empty mask would mean "no mask", so an overlay without cards is made
    // transparent for the mouse instead.
    const QRegion cards = hostingView_ ? hostingView_->cardRegion().translated(hostingView_->pos()) : QRegion();
    if (cards.isEmpty()) {
        containerView_->clearMask();
        containerView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        containerView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        containerView_->setMask(cards);
    }
}

void ToastManager::setVisibleFrameProvider(VisibleFrameProvider provider)
{
    visibleFrameProvider_ = std::move(provider);
}

std::optional<QRectF> ToastManager::screenVisibleFrame(QWidget* window)
{
    // Without a window, or with a window not yet on a screen, falls back to targetScreen(); with
    // no screen at all there is no visible frame.
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) {
        screen = targetScreen();
    }
    if (!screen) {
        return std::nullopt;
    }
    return QRectF(screen->availableGeometry());
}

// Example: reference (100, 50, 800, 600) and visible (0, 80, 1920, 1000), both y-up. Shifting the
// visible frame by (-100, -50) gives y = 30, so the inset is 50. With no visible frame the
// relative y is 0, giving 20.
qreal ToastManager::bottomInsetFor(const QRectF& referenceFrameYUp, const std::optional<QRectF>& visibleFrameYUp)
{
    const QRectF visible = visibleFrameYUp.value_or(referenceFrameYUp);
    const QRectF relative = visible.translated(-referenceFrameYUp.x(), -referenceFrameYUp.y());
    return relative.y() + 20.0;
}

void ToastManager::updateBottomInset()
{
    if (!rootView_) {
        return;
    }
    // Screen rectangles are measured upwards from the bottom of the main display.
    QScreen* primary = QGuiApplication::primaryScreen();
    // Height of the primary screen, used to flip y; 0 when there is no primary screen.
    const qreal spaceHeight = primary ? primary->geometry().height() : 0.0;
    QRectF reference;
    if (hostWindow_) {
        // A top-level window uses its frame including decorations; a child widget uses its own
        // size at its global position.
        const QRect frame = hostWindow_->isWindow()
                                ? hostWindow_->frameGeometry()
                                : QRect(hostWindow_->mapToGlobal(QPoint(0, 0)), hostWindow_->size());
        reference = platform::toYUpRect(QRectF(frame), spaceHeight);
    } else {
        // Without a host window the root view's own bounds at the origin serve as the reference.
        reference = QRectF(QPointF(0, 0), QSizeF(rootView_->size()));
    }
    const std::optional<QRectF> visible =
        visibleFrameProvider_ ? visibleFrameProvider_(hostWindow_) : screenVisibleFrame(hostWindow_);
    std::optional<QRectF> visibleYUp;
    if (visible) {
        visibleYUp = platform::toYUpRect(*visible, spaceHeight);
    }
    const qreal inset = bottomInsetFor(reference, visibleYUp);
    // Adding 1 to both sides avoids qFuzzyCompare's failure near zero. The signal is emitted only
    // on a real change.
    if (!qFuzzyCompare(inset + 1.0, bottomInset_ + 1.0)) {
        bottomInset_ = inset;
        emit bottomInsetChanged(inset);
    }
}

std::optional<QUuid> ToastManager::showToast(ToastType type, const QString& message, std::optional<double> duration,
                                             std::function<void()> onAutoDismiss)
{
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (!rootView_ || !hostWindow_) {
        return std::nullopt;
    }
    // Brings the overlay and the inset up to date before the new card is laid out.
    layoutOverlay();
    ToastItem item{QUuid::createUuid(), type, trimmed, duration};
    toasts_.append(item);
    emit toastsChanged();
    if (item.dismissesItself()) {
        if (onAutoDismiss) {
            // A callback is kept only for toasts that dismiss themselves; otherwise it is dropped.
            autoDismissCallbacks_.insert(item.id, std::move(onAutoDismiss));
        }
        // dismissesItself() has already checked that duration holds a positive value.
        scheduleAutoDismiss(item.id, *duration);
    }
    return item.id;
}

void ToastManager::scheduleAutoDismiss(const QUuid& id, double delay)
{
    // The QPointer turns a work item that fires after the manager is destroyed into a no-op.
    QPointer<ToastManager> weak(this);
    auto item = platform::DispatchWorkItem::make([weak, id] {
        if (weak) {
            weak->finishAutoDismiss(id);
        }
    });
    // Rescheduling the same id cancels the earlier item, so only the newest delay fires. value()
    // yields a null pointer for an unknown id.
    if (const platform::WorkItemPtr previous = dismissWorkItems_.value(id)) {
        previous->cancel();
    }
    dismissWorkItems_.insert(id, item);
    platform::DispatchQueue::main().asyncAfter(delay, item);
}

void ToastManager::finishAutoDismiss(const QUuid& id)
{
    // Copied before removeToast() erases it. It runs after the removal, so the callback sees the
    // list without this toast.
    std::function<void()> callback = autoDismissCallbacks_.value(id);
    removeToast(id);
    if (callback) {
        callback();
    }
}

void ToastManager::removeToast(const QUuid& id)
{
    // The work item is dropped without being cancelled; when called from finishAutoDismiss(), it
    // is the item now running.
    dismissWorkItems_.remove(id);
    autoDismissCallbacks_.remove(id);
    // removeIf() returns how many items it erased, so an unknown id emits nothing.
    const qsizetype removed = toasts_.removeIf([&id](const ToastItem& item) { return item.id == id; });
    if (removed > 0) {
        emit toastsChanged();
    }
}

void ToastManager::dismiss(std::optional<QUuid> id)
{
    if (!id) {
        if (toasts_.isEmpty()) {
            return;
        }
        // Toasts are appended, so the last one is the newest.
        id = toasts_.last().id;
    }
    // take() removes the item as it returns it; cancelling keeps it from firing, so the
    // auto-dismiss callback never runs.
    if (const platform::WorkItemPtr item = dismissWorkItems_.take(*id)) {
        item->cancel();
    }
    autoDismissCallbacks_.remove(*id);
    const qsizetype removed = toasts_.removeIf([&id](const ToastItem& item) { return item.id == *id; });
    if (removed > 0) {
        emit toastsChanged();
    }
}

} // namespace ambrix
