#pragma once

#include "launcher/LaunchpadBackground.h"

#include <QPointer>

namespace ambrix {

class BackgroundViewController;

// The launcher's background as the settings choose it: the blurred desktop picture or glass,
// with the dark backdrop when there is no picture.
class WallpaperBackground final : public LaunchpadBackground {
public:
    explicit WallpaperBackground(QWidget* parent);
    ~WallpaperBackground() override;

    QWidget* view() const override;
    void refreshBackground(bool synchronous) override;

private:
    QPointer<BackgroundViewController> view_;
};

} // namespace ambrix
