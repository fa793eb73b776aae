#pragma once

#include "platform/docktile/DockTile.h"
#include "platform/docktile/DockTilePlugIn.h"

#include <QImage>
#include <QPluginLoader>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace ambrix::platform {

// A tile as the host keeps it: what the plug-in set, how often it asked for a redisplay, and the
// picture the Dock would show.
class HostedDockTile final : public DockTile {
public:
    static constexpr int kDefaultSide = 128;
    // No Dock on Linux runs a system of version 27 or later.
    static constexpr int kDefaultSystemMajorVersion = 26;

    explicit HostedDockTile(QSize size = QSize(kDefaultSide, kDefaultSide),
                            int systemMajorVersion = kDefaultSystemMajorVersion);

    QSize size() const override { return size_; }
    void setContentImage(const QImage& image) override { contentImage_ = image; }
    QImage contentImage() const override { return contentImage_; }
    void display() override;
    int systemMajorVersion() const override { return systemMajorVersion_; }

    // The application's own icon, shown while the tile has no content image.
    void setApplicationIcon(const QImage& icon) { applicationIcon_ = icon; }
    int displayCount() const { return displayCount_; }
    // What the tile showed at its last display(); before the first, what it shows now.
    QImage displayed() const;
    // What the tile shows now: the content image fitted into the tile, else the application's
    // icon, else an empty tile.
    QImage render() const;

    // Called after each display().
    std::function<void()> onDisplay;

private:
    QSize size_;
    int systemMajorVersion_;
    QImage contentImage_;
    QImage applicationIcon_;
    QImage displayed_;
    int displayCount_ = 0;
};

// The Dock's side of a tile plug-in: loads the plug-in library by path, hands it a tile and takes
// it back. Main thread only. The library stays loaded for the life of the process.
class DockTileHost {
public:
    DockTileHost() = default;
    ~DockTileHost();
    DockTileHost(const DockTileHost&) = delete;
    DockTileHost& operator=(const DockTileHost&) = delete;

    // Loads the library at `path` and checks that it is a tile plug-in; `error` says why not.
    bool load(const QString& path, QString* error = nullptr);
    DockTilePlugIn* plugIn() const { return plugIn_; }

    // Hands a new tile to the plug-in (the plug-in draws it at once) and returns it.
    std::shared_ptr<HostedDockTile> serve(QSize size = QSize(HostedDockTile::kDefaultSide, HostedDockTile::kDefaultSide),
                                          int systemMajorVersion = HostedDockTile::kDefaultSystemMajorVersion);
    // Takes the tile back: the plug-in stops serving it.
    void stop();
    std::shared_ptr<HostedDockTile> tile() const { return tile_; }

    // Writes what `tile` shows now to a PNG file.
    static bool savePng(const HostedDockTile& tile, const QString& path);

private:
    QPluginLoader loader_;
    DockTilePlugIn* plugIn_ = nullptr;
    std::shared_ptr<HostedDockTile> tile_;
};

} // namespace ambrix::platform
