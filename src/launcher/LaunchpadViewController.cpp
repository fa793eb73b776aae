#include "launcher/LaunchpadViewController.h"

#include "grid/LaunchpadContentView.h"

#include <QWidget>

namespace ambrix {

LaunchpadViewController::LaunchpadViewController(QWidget* panel) : QObject(panel)
{
    contentView_ = new LaunchpadContentView(panel);
}

QWidget* LaunchpadViewController::view() const
{
    return contentView_;
}

void LaunchpadViewController::viewWillAppear()
{
    ++willAppearCount_;
}

void LaunchpadViewController::viewDidDisappear()
{
    ++didDisappearCount_;
}

} // namespace ambrix
