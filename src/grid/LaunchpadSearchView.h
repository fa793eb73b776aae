#pragma once

#include "platform/dispatch/DispatchQueue.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace ambrix {

class GlassEffectView;
class ImageView;
class LaunchpadTextField;

// Where the parts of the search bar go, in y-up coordinates of the bar's bounds.
struct SearchViewLayout {
    QRectF glassFrame;
    QRectF searchIconFrame;
    QRectF inputFieldFrame;
    QRectF clearButtonFrame;
    QRectF settingsButtonFrame;
    QRectF updateBadgeFrame;

    static SearchViewLayout forBounds(const QSizeF& bounds);
};

// The search bar above the grid: a glass pill with a magnifier, a one-line field with the
// placeholder "Search Applications", a clear button while there is text, a settings button while
// there is none, and a small dot over the settings button when an update is available.
//
// Typing turns into debounced queries: each edit is reported 0.2 s after the last keystroke, on
// the main queue, as (new query, previous query), where the previous query is the one reported
// last; clearing reports the empty query at once and drops a pending report.
//
// The grid creates the bar (240 × 40), sets the two callbacks, reads the field and drives the
// dot; the launcher's view controller clears the bar when the launcher hides.
class LaunchpadSearchView : public QWidget {
    Q_OBJECT

public:
    static constexpr double debounceInterval = 0.2;
    static constexpr qreal cornerRadius = 20.0;

    explicit LaunchpadSearchView(QWidget* parent = nullptr);
    ~LaunchpadSearchView() override;

    // Receives every reported query: (new query, previous query).
    std::function<void(const QString& newQuery, const QString& previousQuery)> onDebouncedQueryChanged;
    // Receives the text at each edit, before its report waits for the quiet: what the report
    // will need can be made ready meanwhile.
    std::function<void(const QString& text)> onQueryTyped;
    // Called with the settings button when it is clicked.
    std::function<void(QAbstractButton* button)> onSettingsButtonClicked;

    LaunchpadTextField* inputField() const { return inputField_; }
    GlassEffectView* glassView() const { return glassView_; }
    QWidget* contentView() const { return contentView_; }
    ImageView* searchIcon() const { return searchIcon_; }
    QAbstractButton* clearButton() const { return clearButton_; }
    QAbstractButton* settingsButton() const { return settingsButton_; }
    QWidget* updateBadge() const { return updateBadge_; }

    // The query reported last.
    QString lastQuery() const { return lastQuery_; }
    // Whether a report is waiting for its 0.2 s of quiet.
    bool hasPendingQuery() const { return debounceTask_ && !debounceTask_->isCancelled(); }

    // Set by the grid: an update is available. The dot follows at the next
    // updateButtonsVisibility().
    bool isUpdateBadgeVisible() const { return isUpdateBadgeVisible_; }
    void setUpdateBadgeVisible(bool visible) { isUpdateBadgeVisible_ = visible; }

    // Empties a non-empty query and reports ("", last query) at once, dropping a pending report.
    // Returns false, doing nothing, when the field was already empty.
    bool clearSearch();
    // The clear button shows only with text, the settings button only without, and the dot only
    // without text while isUpdateBadgeVisible().
    void updateButtonsVisibility();

    QSize sizeHint() const override { return QSize(240, 40); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setupViews();
    void setupInputField();
    void handleTextChange();
    void scheduleDebouncedQuery(const QString& newQuery, const QString& previousQuery);
    void deliverQuery(const QString& newQuery, const QString& previousQuery);
    void relayout();

    LaunchpadTextField* inputField_;
    GlassEffectView* glassView_;
    QWidget* contentView_;
    ImageView* searchIcon_;
    QAbstractButton* clearButton_;
    QAbstractButton* settingsButton_;
    QWidget* updateBadge_;
    QString lastQuery_;
    bool isUpdateBadgeVisible_ = false;
    platform::WorkItemPtr debounceTask_;
};

} // namespace ambrix
