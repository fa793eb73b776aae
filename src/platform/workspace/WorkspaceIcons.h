#pragma once

#include "platform/files/FileStamp.h"

#include <QImage>
#include <QString>

#include <optional>
#include <utility>

namespace ambrix::platform {

// The icon the desktop shows for a file. `isPlaceholder` marks the generic picture given when
// the file has no icon of its own (no bundle, no icon file, an unreadable one, or nothing at
// the path at all).
struct WorkspaceIcon {
    WorkspaceIcon() = default;
    WorkspaceIcon(QImage picture, bool placeholder) : image(std::move(picture)), isPlaceholder(placeholder) {}

    QImage image;
    bool isPlaceholder = false;
    // The icon file the picture was decoded from, and what that file was when it was opened,
    // before any of it was read (so that a change made while or after it was read shows as
    // another stamp). Empty for a placeholder, and from providers that cannot tell.
    QString sourceFile;
    std::optional<FileStamp> sourceStamp;
};

// Where application icons come from. The shared instance is the system provider; tests hand the
// icon repository another (see FakeIconProvider). Implementations are called from background
// queues and must be safe on any thread.
class IconProvider {
public:
    virtual ~IconProvider() = default;

    // The icon of the file at `path`, preferably at least `minimumPixelLength` pixels wide.
    // Never a null image.
    virtual WorkspaceIcon iconForFile(const QString& path, int minimumPixelLength) = 0;

    // The system provider (made on first use, never freed).
    static IconProvider& shared();
};

// Linux: an application bundle's icon is its CFBundleIconFile (.icns) read through Qt's icns
// image plugin; anything else gets the generic application icon.
class SystemIconProvider final : public IconProvider {
public:
    WorkspaceIcon iconForFile(const QString& path, int minimumPixelLength) override;
};

namespace WorkspaceIcons {

// The best picture of an .icns file for `minimumPixelLength`: the smallest entry at least that
// large, else the largest one. Entries that fail to decode are passed over. Null when no entry
// can be read.
QImage readIcns(const QString& path, int minimumPixelLength);
// The same, giving in `opened` the stamp of the file as it was opened, before it was read.
QImage readIcns(const QString& path, int minimumPixelLength, std::optional<FileStamp>* opened);

// The generic application icon at `pixelLength` × `pixelLength` pixels: a neutral rounded
// square carrying a drawn "A" of three strokes, on a transparent ground.
QImage genericApplicationIcon(int pixelLength);

} // namespace WorkspaceIcons

} // namespace ambrix::platform
