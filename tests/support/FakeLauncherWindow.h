#pragma once

#include "app/LauncherWindow.h"

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ambrix::test {

// How a FakeLauncherWindow starts and how its hides end.
struct FakeLauncherOptions {
    // Whether the launcher is on screen at first.
    bool visible = false;
    // A hide ends at once (the launcher is gone and the completion has run when dismissLauncher
    // returns), or only when the test calls endHide().
    bool hidesAtOnce = false;
};

// A launcher window for tests: it records what it is asked, and a hide ends at once or when the
// test says so (endHide), running the completions it was handed.
class FakeLauncherWindow final : public LauncherWindow {
public:
    explicit FakeLauncherWindow(FakeLauncherOptions options = {})
        : visible(options.visible), hidesAtOnce_(options.hidesAtOnce)
    {
    }

    QWidget* window() const override { return nullptr; }
    bool isVisible() const override { return visible; }
    double visibleAlpha() const override { return visible ? 1.0 : 0.0; }
    void toggleLauncher() override
    {
        calls.push_back("toggle");
        visible = !visible;
    }
    void showLauncher() override
    {
        calls.push_back("show");
        visible = true;
    }
    void dismissLauncher(std::function<void()> completion) override
    {
        calls.push_back("dismiss");
        ++dismissals;
        if (completion) {
            pendingCompletions.push_back(std::move(completion));
        }
        if (hidesAtOnce_) {
            endHide();
        }
    }
    void updateWindowLevel() override { calls.push_back("updateWindowLevel"); }

    // The running hide has ended: the launcher is gone and every completion runs once.
    void endHide()
    {
        visible = false;
        std::vector<std::function<void()>> completions;
        completions.swap(pendingCompletions);
        for (const auto& completion : completions) {
            completion();
        }
    }

    bool visible = false;
    std::vector<std::string> calls;
    int dismissals = 0;
    std::vector<std::function<void()>> pendingCompletions;

private:
    bool hidesAtOnce_ = false;
};

// Installs a launcher window as the shared one for the life of the object.
class ScopedLauncherWindow {
public:
    explicit ScopedLauncherWindow(LauncherWindow& window) { LauncherWindow::install(&window); }
    ~ScopedLauncherWindow() { LauncherWindow::install(nullptr); }
    ScopedLauncherWindow(const ScopedLauncherWindow&) = delete;
    ScopedLauncherWindow& operator=(const ScopedLauncherWindow&) = delete;
};

} // namespace ambrix::test
