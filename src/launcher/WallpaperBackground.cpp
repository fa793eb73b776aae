#include "launcher/WallpaperBackground.h"

#include "launcher/BackgroundViewController.h"

namespace ambrix {

WallpaperBackground::WallpaperBackground(QWidget* parent) : view_(new BackgroundViewController(parent))
{
    // The launcher's first show refreshes the background synchronously: the backdrop kept on
    // disk is read meanwhile, while the grid is being built.
    view_->preload();
}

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
