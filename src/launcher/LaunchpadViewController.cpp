#include "launcher/LaunchpadViewController.h"

#include "grid/LaunchpadContentView.h"

#include <QVBoxLayout>
#include <QWidget>

namespace ambrix {

LaunchpadViewController::LaunchpadViewController(QWidget* panel) : QObject(panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    contentView_ = new LaunchpadContentView(panel);
    layout->addWidget(contentView_);
}

} // namespace ambrix
