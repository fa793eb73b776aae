#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace ambrix {

// The menu-bar item (a status-notifier icon on Linux desktops).
//
// Stand-in: a tray icon with a short menu where the desktop offers a tray; everywhere it records
// whether the item should be shown. Its show and hide are virtual so that tests can record them.
class MenuBarManager : public QObject {
    Q_OBJECT

public:
    static MenuBarManager& shared();

    explicit MenuBarManager(QObject* parent = nullptr);
    ~MenuBarManager() override;

    // Does nothing when the item exists.
    virtual void showStatusItem();
    // Removes the item when it exists.
    virtual void hideStatusItem();
    bool isStatusItemShown() const { return shown_; }

private:
    bool shown_ = false;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> item_;
};

} // namespace ambrix
