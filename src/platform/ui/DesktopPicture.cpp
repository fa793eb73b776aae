/*
 * Implements the system picture and two DesktopPicture sources. PictureFile builds its identity
 * from the file's path, size and modification time and captures nothing whenever that identity is
 * empty. FakeDesktopPicture guards its picture and identity with a mutex and counts each call.
 */
#include "platform/ui/DesktopPicture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace ambrix::platform {

std::shared_ptr<DesktopPicture> DesktopPicture::system()
{
    static const std::shared_ptr<DesktopPicture> picture = std::make_shared<RootWindowPicture>();
    return picture;
}

PictureFile::PictureFile(const QString& path) : path_(path) {}

QString PictureFile::identity(const QRect&) const
{
    const QFileInfo info(path_);
    // Relative paths, non-files, unreadable files and oversized files all give an empty identity,
    // which capture then treats as no picture.
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable() || info.size() > maxFileSize) {
        return {};
    }
    return QStringLiteral("file:%1:%2:%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

QImage PictureFile::capture(const QRect& area) const
{
    if (identity(area).isEmpty()) {
        return {};
    }
    QImageReader reader(path_);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (stored.isValid() && !area.isEmpty()) {
        // A picture turned by a quarter is decoded in its stored orientation.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize shown = turned ? stored.transposed() : stored;
        // The larger ratio makes the picture cover the area on both sides: stored 6000x4000 turned
        // shows 4000x6000; for a 1920x1080 area the scale is max(0.48, 0.18) = 0.48, decoded at
        // 2880x1920 in stored orientation.
        const double scale =
            std::max(double(area.width()) / shown.width(), double(area.height()) / shown.height());
        // At a scale of 1 or more the picture is decoded at full size; it is never enlarged here.
        if (scale < 1.0) {
            // Decoders that can decode at a smaller size (JPEG) save most of their work here.
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(stored.width() * scale))),
                                       std::max(1, int(std::ceil(stored.height() * scale)))));
        }
    }
    QImage picture = reader.read();
    return picture;
}

QString FakeDesktopPicture::identity(const QRect&) const
{
    std::lock_guard lock(mutex_);
    identities_.fetch_add(1);
    return picture_.isNull() ? QString() : identity_;
}

QImage FakeDesktopPicture::capture(const QRect&) const
{
    std::lock_guard lock(mutex_);
    captures_.fetch_add(1);
    return picture_;
}

void FakeDesktopPicture::setPicture(const QImage& picture, const QString& identity)
{
    static std::atomic<int> serial{0};
    std::lock_guard lock(mutex_);
    picture_ = picture;
    // An empty identity gets a counter-based one, so successive such images read fake:1, fake:2
    // and so on, each distinct.
    identity_ = identity.isEmpty() ? QStringLiteral("fake:%1").arg(serial.fetch_add(1) + 1) : identity;
}

} // namespace ambrix::platform
