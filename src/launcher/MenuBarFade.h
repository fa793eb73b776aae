#pragma once

#include "platform/anim/FrameTicker.h"

#include <functional>
#include <memory>
#include <optional>

namespace ambrix {

// The menu bar's fade that runs beside every show and hide of the launcher: out as the launcher
// comes in, back as it goes. It steps on a 30 Hz frame ticker and hands each new alpha to its
// setter, skipping steps of less than 0.01. Main thread only.
class MenuBarFade {
public:
    using Setter = std::function<void(double alpha)>;

    static constexpr double framesPerSecond = 30.0;
    // Fades this short, or this small, are applied at once.
    static constexpr double shortestDuration = 0.08;
    static constexpr double smallestChange = 0.01;

    explicit MenuBarFade(Setter setter);
    ~MenuBarFade();
    MenuBarFade(const MenuBarFade&) = delete;
    MenuBarFade& operator=(const MenuBarFade&) = delete;

    // Fades from `from` to `to` (each kept in 0…1) over `duration` seconds, replacing a running
    // fade.
    void animate(double from, double to, double duration);
    // Sets the alpha at once without touching a running fade or the last faded alpha (a pinch
    // step drives the menu bar directly).
    void setAlphaDirectly(double alpha);

    // The alpha the fade set last (1 until the first fade).
    double lastAlpha() const { return lastAlpha_; }
    bool isRunning() const { return run_.has_value(); }

private:
    struct Run {
        double start = 0.0; // media time
        double duration = 0.0;
        double from = 1.0;
        double to = 1.0;
    };

    void stop();
    void step(double mediaTime);
    void apply(double alpha);

    Setter setter_;
    double lastAlpha_ = 1.0;
    std::optional<Run> run_;
    // Each fade has a ticker of its own, so that its frames fall at whole intervals after its
    // start; a replaced fade's pending frame goes with its ticker.
    std::unique_ptr<platform::FrameTicker> ticker_;
};

} // namespace ambrix
