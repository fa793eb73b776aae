#pragma once

#include <QWidget>

namespace ambrix {

// The grid view of the launcher.
//
// Stand-in: it paints the application's name over the background (it is transparent elsewhere)
// and counts the rescan and layout requests it receives; pages, cells and the scan are not built
// yet.
class LaunchpadContentView : public QWidget {
    Q_OBJECT

public:
    explicit LaunchpadContentView(QWidget* parent = nullptr);

    // Asks for the applications to be scanned again.
    void requestApplicationRescan();
    int rescanRequestCount() const { return rescanRequests_; }
    // Lays the grid out again for the target screen.
    void updateGridLayout();
    int gridLayoutCount() const { return gridLayouts_; }

signals:
    // A click on the empty backdrop or Escape: the launcher should go away.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int rescanRequests_ = 0;
    int gridLayouts_ = 0;
};

} // namespace ambrix
