#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace ambrix {

class AppState;
class GuideView;
class LauncherWindow;
struct PreferencesServices;

// The window of the first-run guide: a transparent frame around the guide's own card, built by
// the first show and released when it closes; the next show builds a fresh guide. When the guide
// has finished, the window closes and the launcher is shown 0.5 s later. A close by the window
// manager (Alt+F4) runs the guide's finish first, so that the first launch never ends with no
// window and nothing to open the launcher; the close of an application quit is simply taken, and
// leaves the guide's choices unwritten. Ctrl+Q quits from the guide as from the launcher, unless
// the hidden recorder is taking the keys for a new shortcut. Main thread only.
class GuideWindowController : public QObject {
    Q_OBJECT

public:
    static GuideWindowController& shared();

    // `launcher` reaches the launcher's controller when the guide ends (not before).
    GuideWindowController(AppState& state, std::function<LauncherWindow&()> launcher,
                          QObject* parent = nullptr);
    ~GuideWindowController() override;

    // Builds the window if there is none, brings it to the front and activates the application.
    void show();
    // Runs the guide's finish (as its close control does).
    void finish();

    QWidget* window() const;
    GuideView* guideView() const;

    // The window-delegate steps.
    void windowDidBecomeKey();
    void windowWillClose();

    static constexpr double launcherDelay = 0.5;

    // Ends the application (Ctrl+Q): a quit queued on the application, which closes the guide
    // without writing its choices. Tests replace it.
    std::function<void()> quitApplication;

private:
    friend class GuideWindow;
    // The guide finished: close the window, and show the launcher a moment later.
    void closeGuide();

    AppState& state_;
    std::function<LauncherWindow&()> launcher_;
    QPointer<QWidget> window_;
    QPointer<GuideView> view_;
    // What the guide on screen changes and calls: the preferences' services over this state.
    std::unique_ptr<PreferencesServices> services_;
    bool closing_ = false;
};

} // namespace ambrix
