#pragma once

#include <QImage>
#include <QSize>

namespace ambrix::platform {

// The Dock's tile of one application, as a tile plug-in sees it. The host (the Dock) owns it and
// hands it to the plug-in; the plug-in sets what it shows and asks for a redisplay.
//
// Kept free of compiled code on purpose: a plug-in library calls it only through its virtual
// functions, so it links nothing of the host.
class DockTile {
public:
    virtual ~DockTile() = default;

    // The tile's size in device-independent pixels.
    virtual QSize size() const = 0;
    // The picture the tile shows, fitted into the tile; a null image brings back the
    // application's own icon. Takes effect with the next display().
    virtual void setContentImage(const QImage& image) = 0;
    virtual QImage contentImage() const = 0;
    // Redraws the tile from its current content.
    virtual void display() = 0;
    // The major version of the system the Dock runs on; some resources differ from version 27 on.
    virtual int systemMajorVersion() const = 0;
};

} // namespace ambrix::platform
