#pragma once

#include "app/LauncherWindow.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace ambrix {

// The preferences window.
//
// Stand-in: an empty titled window. Its window does not exist until the preferences are first
// shown; closing an absent or already closed window does nothing. The shell installs the shared
// controller as the shared PreferencesWindow.
class PreferencesWindowController : public QObject, public PreferencesWindow {
    Q_OBJECT

public:
    static PreferencesWindowController& shared();

    explicit PreferencesWindowController(QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    QWidget* window() const;
    void show() override;
    void close() override;
    bool isVisible() const override;

private:
    QPointer<QWidget> window_;
};

} // namespace ambrix
