#pragma once

#include <QImage>
#include <QString>

namespace ambrix::platform {

// The icon the desktop shows for a file. `isPlaceholder` marks the generic picture given when
// the file has no icon of its own (no bundle, no icon file, an unreadable one, or nothing at
// the path at all).
struct WorkspaceIcon {
    QImage image;
    bool isPlaceholder = false;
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

// The generic application icon at `pixelLength` × `pixelLength` pixels: a neutral rounded
// square carrying a drawn "A" of three strokes, on a transparent ground.
QImage genericApplicationIcon(int pixelLength);

} // namespace WorkspaceIcons

} // namespace ambrix::platform
