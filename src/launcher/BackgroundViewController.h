#pragma once

#include "launcher/WallpaperCache.h"
#include "launcher/WallpaperDiskCache.h"
#include "launcher/WallpaperProcessing.h"
#include "platform/anim/Layer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/NotificationCenter.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ambrix::platform {
class DesktopPicture;
}

namespace ambrix {

class AppState;

// What lies behind the launcher's grid: the desktop picture of the launcher's screen, blurred, made
// more vivid and dimmed (or only dimmed when blur is off), or a dark glass over that picture; a
// dark backdrop when there is no picture.
//
// The picture is captured and processed on the serial queue "app.veltrano.Ambrix.wallpaper", and
// each result is kept by picture, screen and filter, so that the synchronous refresh before a show
// costs no image work while nothing changed. The results are also kept on disk (written on the
// queue after the work), so that the first show after a start reads a file instead. A synchronous refresh swaps the picture at once; an
// asynchronous one (after a change of the background setting) cross-fades it in over 0.36 s. Only
// the latest request counts: older results are dropped. Main thread only.
class BackgroundViewController : public QWidget {
    Q_OBJECT

public:
    // What the view shows.
    enum class Content { none, wallpaper, glass, backdrop };

    // The screen the background fills: its area of the desktop in device pixels and its ratio of
    // device pixels to logical ones.
    struct ScreenTarget {
        QRect nativeGeometry;
        double devicePixelRatio = 1.0;

        QSize pixelSize() const { return nativeGeometry.size(); }
    };
    using ScreenProvider = std::function<std::optional<ScreenTarget>()>;
    // Turns a picture into the background; processWallpaper unless replaced. Runs on the queue.
    using Processor = std::function<QImage(const QImage& picture, const QSize& size, const WallpaperFilter& filter)>;

    static constexpr double crossFadeDuration = 0.36;
    // The cross-fade repaints at this rate.
    static constexpr double crossFadeFramesPerSecond = 60.0;
    static const QString wallpaperQueueLabel; // "app.veltrano.Ambrix.wallpaper"
    // A picture file that the user chose in place of the desktop's picture (a string setting of
    // the application's defaults; "~/" stands for the home folder). When it cannot be read, the
    // desktop's picture is used.
    static const QString wallpaperPathKey; // "WallpaperPath"

    explicit BackgroundViewController(QWidget* parent = nullptr);
    explicit BackgroundViewController(AppState& appState, QWidget* parent = nullptr);
    ~BackgroundViewController() override;

    // Brings the background up to the settings and the current picture. Synchronously (before a
    // show and at the start of a pinch) the caller waits for the picture and it replaces the old
    // one at once; otherwise the picture is prepared in the background and cross-faded in.
    void refreshBackground(bool synchronously);
    // Starts reading, on the queue, the backdrop that a refresh would show now from the cache on
    // disk into memory, so that a synchronous refresh soon after (the first show) need not wait
    // for the file. Captures and processes nothing, and changes nothing shown.
    void preload();

    Content content() const { return content_; }
    // The picture shown, and the one fading in over it (null when none).
    QImage wallpaperImage() const { return wallpaper_; }
    QImage standbyImage() const { return standby_; }
    double standbyOpacity() const;
    bool isCrossFading() const { return crossFading_; }

    // Waits until the captures under way have finished; their results may still be on their way
    // to the main queue.
    void waitForCaptures();

    // Replaces where the picture comes from; null restores the choice by the settings.
    void setDesktopPicture(std::shared_ptr<platform::DesktopPicture> picture);
    // Replaces the image work (tests count calls through it); null restores processWallpaper.
    void setProcessor(Processor processor);
    // Replaces the screen lookup; null restores the view's own screen.
    void setScreenProvider(ScreenProvider provider);
    WallpaperCache& cache() { return *cache_; }
    // Replaces the cache on disk (the standard folder unless replaced); null keeps nothing on disk.
    void setDiskCache(std::shared_ptr<WallpaperDiskCache> diskCache);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Request {
        std::vector<std::shared_ptr<platform::DesktopPicture>> pictures;
        ScreenTarget target;
        WallpaperFilter filter;
        Content content = Content::wallpaper;
        Processor processor;
        std::shared_ptr<WallpaperCache> cache;
        std::shared_ptr<WallpaperDiskCache> diskCache;
    };
    struct Result {
        QImage image;
        Content content = Content::wallpaper;
        bool captureFailed = false;
        // Set when the image was made now and is not on disk yet.
        std::optional<WallpaperCacheKey> unsaved;
    };

    Request requestFor(const ScreenTarget& target) const;
    static Result produce(const Request& request);
    // Writes a result made now to the disk cache; runs on the queue.
    static void save(const Request& request, const Result& result);

    std::optional<ScreenTarget> screenTarget() const;
    std::vector<std::shared_ptr<platform::DesktopPicture>> pictureSources() const;
    void registerPreferencesObserver();
    void applyResult(std::uint64_t token, const Result& result, bool animate);
    void applyWallpaperImage(const QImage& image, Content content, bool animate);
    void showBackdrop();
    void stopCrossFade();
    void finishWallpaperSwap();

    AppState& appState_;
    std::unique_ptr<platform::DispatchQueue> wallpaperQueue_;
    platform::RequestTokenSource wallpaperRequestToken_;
    std::shared_ptr<WallpaperCache> cache_ = std::make_shared<WallpaperCache>();
    std::shared_ptr<WallpaperDiskCache> diskCache_;
    std::shared_ptr<platform::DesktopPicture> picture_;
    Processor processor_;
    ScreenProvider screenProvider_;
    std::optional<platform::NotificationCenter::Token> defaultsObserver_;

    Content content_ = Content::none;
    QImage wallpaper_;
    QImage standby_;
    // The picture fading in is painted at this layer's presented opacity.
    platform::Layer standbyLayer_;
    bool crossFading_ = false;
    // Tells the end of the running cross-fade from that of one it replaced.
    std::uint64_t crossFadeGeneration_ = 0;
};

} // namespace ambrix
