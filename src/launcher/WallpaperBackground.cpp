#include "launcher/WallpaperBackground.h"

#include "launcher/BackgroundViewController.h"

namespace ambrix {

WallpaperBackground::WallpaperBackground(QWidget* parent) : view_(new BackgroundViewController(parent)) {}

WallpaperBackground::~WallpaperBackground()
{
    delete view_.data();
}

QWidget* WallpaperBackground::view() const
{
    return view_;
}

void WallpaperBackground::refreshBackground(bool synchronous)
{
    if (view_) {
        view_->refreshBackground(synchronous);
    }
}

} // namespace ambrix
