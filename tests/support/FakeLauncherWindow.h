#pragma once

#include "app/LauncherWindow.h"

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ambrix::test {

// A launcher window for tests of the services below the launcher: it records what it is asked,
// and a hide ends only when the test says so (endHide), running the completions it was handed.
class FakeLauncherWindow final : public LauncherWindow {
public:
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
        if (completion) {
            pendingCompletions.push_back(std::move(completion));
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
    std::vector<std::function<void()>> pendingCompletions;
};

} // namespace ambrix::test
