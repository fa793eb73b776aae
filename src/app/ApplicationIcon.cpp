#include "app/ApplicationIcon.h"

#include <QImageReader>
#include <QPixmap>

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
        // Read as PNG outright: a reader left to find the format loads every image plugin first,
        // which at the start costs more than the pictures themselves.
        QImageReader reader(QStringLiteral(":/icons/app-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace ambrix
