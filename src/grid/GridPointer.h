#pragma once

#include <QPointF>

#include <optional>

class QMouseEvent;
class QWheelEvent;

namespace ambrix {

class LaunchpadContentView;

// The pointer on the grid's empty space (the pages' and the sheet's too): a click leaves uninstall
// mode or sends the launcher away, a Meta-click opens the background menu, a drag turns pages in
// the paged style, the back and forward buttons turn pages, and the wheel goes to the opened
// folder or to the browsing layout.
class GridPointer {
public:
    explicit GridPointer(LaunchpadContentView& view) : view_(view) {}

    // Whether the grid took the event; the widget's default handles the others.
    bool press(QMouseEvent* event);
    void move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    void wheel(QWheelEvent* event);

private:
    bool otherButton(QMouseEvent* event);

    LaunchpadContentView& view_;
    // Where a press on empty space began (a click, or a page drag in the paged style).
    std::optional<QPointF> pressPoint_;
};

} // namespace ambrix
