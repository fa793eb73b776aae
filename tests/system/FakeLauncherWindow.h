#pragma once

#include "app/LauncherWindow.h"

#include <QStringList>

namespace ambrix::test {

// A launcher that records what is asked of it, installed for the life of the object.
class FakeLauncherWindow final : public LauncherWindow {
public:
    FakeLauncherWindow() { LauncherWindow::install(this); }
    ~FakeLauncherWindow() override { LauncherWindow::install(nullptr); }

    QWidget* window() const override { return nullptr; }
    bool isVisible() const override { return visible; }
    // Alpha is 1 or 0, following visible.
    double visibleAlpha() const override { return visible ? 1.0 : 0.0; }
    void toggleLauncher() override
    {
        calls.append(QStringLiteral("toggle"));
        visible = !visible;
    }
    void showLauncher() override
    {
        calls.append(QStringLiteral("show"));
        visible = true;
    }
    void dismissLauncher(std::function<void()> completion) override
    {
        calls.append(QStringLiteral("dismiss"));
        visible = false;
        if (completion) {
            completion();
        }
    }
    void updateWindowLevel() override {}

    bool visible = false;
    QStringList calls;
};

} // namespace ambrix::test
