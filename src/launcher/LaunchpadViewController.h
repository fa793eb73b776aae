#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ambrix {

class LaunchpadContentView;

// Joins the grid to the display model and fills the launcher panel.
//
// Stand-in: it only builds the grid view inside the panel it is given.
class LaunchpadViewController : public QObject {
    Q_OBJECT

public:
    explicit LaunchpadViewController(QWidget* panel);

    LaunchpadContentView* contentView() const { return contentView_; }

private:
    QPointer<LaunchpadContentView> contentView_;
};

} // namespace ambrix
