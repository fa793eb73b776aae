#pragma once

#include "app/LauncherWindow.h"
#include "app/StandardWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace ambrix {

class PreferencesViewController;

// The preferences window: five pages (General, Interface, Apps, Advanced, About) under a bar of
// tab buttons. The window exists only while the preferences are open: the first show builds it,
// a close releases it with every page, and the next show starts afresh on General. While it is
// open the launcher's grid is covered by its interaction overlay. The shell installs the shared
// controller as the shared PreferencesWindow. Main thread only.
class PreferencesWindowController : public QObject, public PreferencesWindow {
    Q_OBJECT

public:
    static PreferencesWindowController& shared();

    explicit PreferencesWindowController(QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    // The window, or null while the preferences are closed.
    StandardWindow* window() const;
    PreferencesViewController* viewController() const;

    // Opens the window or brings it to the front; raises the grid's overlay each time. The window
    // is activated on the next turn of the main queue.
    void show() override;
    void close() override;
    bool isVisible() const override;

    // Raises (true) or lowers (false) the launcher grid's interaction overlay. Set by the shell;
    // nothing happens while unset.
    std::function<void(bool raised)> setInteractionOverlay;
    // Builds the page of a tab (null: the standard pages). For tests of the window's fitting.
    std::function<QWidget*(int index)> pageFactory;

    // The window-delegate steps.
    void windowWillClose();
    void windowDidBecomeKey();

    static constexpr int windowWidth = 400;
    static constexpr int initialContentHeight = 340;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StandardWindow* makeWindow();

    QPointer<StandardWindow> window_;
};

} // namespace ambrix
