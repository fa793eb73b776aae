#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace ambrix {

class AppState;
class LauncherWindow;

// The first-run guide.
//
// Stand-in: a small welcome window with one button that finishes the guide. Finishing keeps what
// the rest of the application relies on: the first launch is over, and the launcher appears
// 0.5 s after the guide has closed.
class GuideWindowController : public QObject {
    Q_OBJECT

public:
    static GuideWindowController& shared();

    // `launcher` reaches the launcher's controller when the guide ends (not before).
    GuideWindowController(AppState& state, std::function<LauncherWindow&()> launcher,
                          QObject* parent = nullptr);
    ~GuideWindowController() override;

    // Builds the window on first use, brings it to the front and activates the application.
    void show();
    // Ends the guide: isFirstLaunch becomes false, the window closes, and the launcher is shown
    // 0.5 s later.
    void finish();

    QWidget* window() const;

    static constexpr double launcherDelay = 0.5;

private:
    AppState& state_;
    std::function<LauncherWindow&()> launcher_;
    QPointer<QWidget> window_;
};

} // namespace ambrix
