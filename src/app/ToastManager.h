#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace ambrix {

class ToastsView;

enum class ToastType { info, warning, error };

// The symbol a toast of this type shows, and its colour.
QString toastSymbolName(ToastType type);
QColor toastIconColor(ToastType type);

// One shown toast. Items are equal when their ids are.
struct ToastItem {
    QUuid id;
    ToastType type = ToastType::info;
    QString message; // trimmed
    std::optional<double> duration; // seconds

    // Only a positive duration dismisses the toast by itself.
    bool dismissesItself() const { return duration && *duration > 0; }
    // A toast that does not go away by itself can be closed by the user.
    bool showsCloseButton() const { return !dismissesItself(); }

    friend bool operator==(const ToastItem& a, const ToastItem& b) { return a.id == b.id; }
};

// Short messages stacked at the bottom-left of the launcher panel, over the grid. The manager owns
// the list and a transparent overlay in the panel's content view; clicks beside the toast cards
// reach the content behind. Main thread only.
class ToastManager : public QObject {
    Q_OBJECT

public:
    // The application's manager, made on first use and kept for the run.
    static ToastManager& shared();

    explicit ToastManager(QObject* parent = nullptr);
    ~ToastManager() override;

    // Puts the overlay over `rootView` (above its other children) and remembers the root view and
    // its window. A later attach to another root view moves the overlay there.
    void attach(QWidget* rootView, QWidget* window);
    // Sizes the overlay to the root view and updates the bottom inset. The launcher window calls it
    // after each relayout of the panel and each change of the screens.
    void layoutOverlay();
    void updateBottomInset();

    // Shows a toast. A blank message, or a manager without a live root view and window, shows
    // nothing. With a positive duration the toast dismisses itself after that many seconds and
    // then runs `onAutoDismiss`; otherwise it stays, with a close button, until dismissed.
    // Returns the toast's id, or none when nothing was shown.
    std::optional<QUuid> showToast(ToastType type, const QString& message, std::optional<double> duration = std::nullopt,
                   std::function<void()> onAutoDismiss = {});
    // Removes a toast (the newest without an id), cancelling its timer; its closure is not run.
    void dismiss(std::optional<QUuid> id = std::nullopt);

    void scheduleAutoDismiss(const QUuid& id, double delay);
    void finishAutoDismiss(const QUuid& id);
    void removeToast(const QUuid& id);

    const QList<ToastItem>& toasts() const { return toasts_; }
    qreal bottomInset() const { return bottomInset_; }
    QWidget* rootView() const { return rootView_; }
    QWidget* containerView() const { return containerView_; }
    ToastsView* hostingView() const;
    bool hasPendingAutoDismiss(const QUuid& id) const { return dismissWorkItems_.contains(id); }

    // The visible frame (screen less panels and docks, Qt global coordinates) of the screen that
    // shows `window`; none without any screen. Replaceable for tests.
    using VisibleFrameProvider = std::function<std::optional<QRectF>(QWidget* window)>;
    void setVisibleFrameProvider(VisibleFrameProvider provider);
    static std::optional<QRectF> screenVisibleFrame(QWidget* window);

    // The rule, in y-up coordinates: the visible frame relative to the reference frame (the window's
    // frame), its bottom edge plus 20. Without a visible frame, the reference frame stands in.
    static qreal bottomInsetFor(const QRectF& referenceFrameYUp, const std::optional<QRectF>& visibleFrameYUp);

signals:
    void toastsChanged();
    void bottomInsetChanged(qreal inset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyPassThrough();
    void ensureOverlay();

    QPointer<QWidget> rootView_;
    QPointer<QWidget> hostWindow_;
    QPointer<QWidget> containerView_;
    QPointer<ToastsView> hostingView_;
    QHash<QUuid, platform::WorkItemPtr> dismissWorkItems_;
    QHash<QUuid, std::function<void()>> autoDismissCallbacks_;
    QList<ToastItem> toasts_;
    qreal bottomInset_ = 0.0;
    VisibleFrameProvider visibleFrameProvider_;
};

} // namespace ambrix
