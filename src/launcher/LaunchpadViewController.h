#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ambrix {

class LaunchpadContentView;

// Joins the grid to the display model and fills the launcher panel.
//
// Stand-in: its view is the grid view, made inside the panel it is given (the window controller
// places it); its will-appear and did-disappear steps only count their calls.
class LaunchpadViewController : public QObject {
    Q_OBJECT

public:
    explicit LaunchpadViewController(QWidget* panel);

    // The view the window controller puts into the panel.
    QWidget* view() const;
    LaunchpadContentView* contentView() const { return contentView_; }

    // The window controller calls these each time it orders the panel in, and out.
    void viewWillAppear();
    void viewDidDisappear();
    int willAppearCount() const { return willAppearCount_; }
    int didDisappearCount() const { return didDisappearCount_; }

private:
    QPointer<LaunchpadContentView> contentView_;
    int willAppearCount_ = 0;
    int didDisappearCount_ = 0;
};

} // namespace ambrix
