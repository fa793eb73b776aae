#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ambrix::platform {

// Keeps a window in front of every other window of the program while it lives: whatever window
// of ours shows later (the launcher's panel, which stays above ordinary windows, among them), the
// window is raised over it once that window is on screen, so that it stays seen and its buttons
// stay within reach. Alerts use it. Main thread.
class KeepInFront final : public QObject {
public:
    // With `activate`, the raised window also takes the focus (an alert that must be answered);
    // without, the window shown keeps it. Made as a child of `window`, it lives as long as the
    // window.
    explicit KeepInFront(QWidget& window, QObject* parent = nullptr, bool activate = true);
    ~KeepInFront() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool activate_ = true;
};

} // namespace ambrix::platform
