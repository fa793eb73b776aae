#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace ambrix {

// The visible part of a VerticalOnlyScrollView's document. Its horizontal scroll position is held
// at 0, so the document never moves sideways, whatever its width.
class HorizontalLockedClipView : public QWidget {
    Q_OBJECT

public:
    explicit HorizontalLockedClipView(QWidget* parent = nullptr);
};

// A scroll view that scrolls its document up and down only (the cells of an opened folder), by
// wheel, trackpad or code, without a scroller.
// Wheel and trackpad scrolling pass only while `allowsVerticalScrolling` holds and lose their
// sideways part; every scroll event stops here. A press on the view itself (not on the document's
// children) is reported through `onMouseDown` and goes no further.
class VerticalOnlyScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit VerticalOnlyScrollView(QWidget* parent = nullptr);

    std::function<void(QMouseEvent* event)> onMouseDown;

    bool allowsVerticalScrolling() const { return allowsVerticalScrolling_; }
    void setAllowsVerticalScrolling(bool allows) { allowsVerticalScrolling_ = allows; }

    HorizontalLockedClipView* clipView() const { return clipView_; }
    // The scrolled document (owned by the scroll view); its size is set by the caller.
    void setDocumentView(QWidget* document) { setWidget(document); }
    QWidget* documentView() const { return widget(); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    HorizontalLockedClipView* clipView_;
    bool allowsVerticalScrolling_ = true;
};

} // namespace ambrix
