#include "app/ApplicationIcon.h"

// The resource file lives in the static core library; this makes sure it is linked and loaded.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace ambrix {

QIcon applicationIcon()
{
    initIconResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/app-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace ambrix
