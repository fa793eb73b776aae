#pragma once

#include "catalog/IconMemoryCache.h"
#include "catalog/IconSourceStamp.h"
#include "catalog/LaunchpadApp.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ambrix {

namespace platform {
class IconProvider;
}

// The icons of the applications in the grid. A load asks the icon provider for the icon of the
// application's file off the main thread, renders it once into a 200 × 200 pixel bitmap and
// keeps it in a memory cache shared by every cell; however many cells ask for one application
// at the same time, its icon is loaded once. Applications on external volumes also get a PNG
// copy on disk, so that they keep their own icon while the volume is not mounted.
//
// Callers use it on the main thread; completions run there too. Loads run on `loadingQueue`,
// and the memory cache is safe anywhere. The tables below are guarded by one mutex, held only
// for the few statements that read or write them and never over a decode, a file or a
// completion: a cell that asks for its icon while every core decodes waits for no other thread
// to be scheduled, only for another holder's few statements.
//
// An icon key is the standardized path of the application's URL (no links resolved); two
// applications at one bundle path share one key and one image.
class AppIconRepository : public std::enable_shared_from_this<AppIconRepository> {
public:
    static constexpr double iconPointSize = 128;
    static constexpr double iconScale = 2;
    // The pixel width and height of a rendered icon.
    static constexpr int maxCachedIconPixelLength = 200;
    static constexpr int cacheCountLimit = 160;
    static constexpr qint64 cacheTotalCostLimit = 40 * 1024 * 1024;

    using Completion = std::function<void(const QImage&)>;

    // One load under way: its token, and everyone waiting for it in the order they asked.
    struct InFlightRequest {
        QUuid id;
        QList<Completion> completions;
    };

    struct Configuration {
        // The folder of the PNG copies (created when the repository is made and before every
        // write).
        QString persistentCacheDirectory;
        // Folders whose contents count as lying on an external volume.
        QStringList externalVolumeRoots;
        // Where icons come from; null for the shared provider at the time of each load.
        platform::IconProvider* iconProvider = nullptr;
    };

    // "<Application Support>/Ambrix/AppIcons" (the temporary folder in place of Application
    // Support when there is none), and the usual mount roots of removable and network volumes.
    static Configuration defaultConfiguration();
    static QStringList defaultExternalVolumeRoots();

    // The single repository, made on first use with the default configuration, never freed.
    static AppIconRepository& shared();
    // A repository of its own (tests, tools). The last reference may go on any thread; the
    // repository is then torn down on the main thread.
    static std::shared_ptr<AppIconRepository> make(Configuration configuration);

    AppIconRepository(const AppIconRepository&) = delete;
    AppIconRepository& operator=(const AppIconRepository&) = delete;
    ~AppIconRepository();

    // The icon key of a URL or an application; empty for a URL that is not a local file.
    static QString iconKey(const QUrl& url);
    static QString iconKey(const LaunchpadApp& app);
    // The keys of a list of URLs (for example the one evictUnsupportedIcons returns or a
    // refresh notice carries), so that an application matches however its URL is spelled
    // (a trailing "/", "." or ".." parts). URLs that are not local files are left out.
    static QSet<QString> iconKeys(const QList<QUrl>& urls);

    // Whether an application id may name a file of the PNG cache: only the canonical
    // 8-4-4-4-12 form of a UUID (either case). Ids come from the store and from restored
    // backups; anything else could name a path outside the folder.
    static bool isPersistableId(const QString& id);

    // The icon already at hand (main thread): the memory cache by key; for an application whose
    // source is unavailable and which has nothing there, its PNG copy, which is then kept in the
    // memory cache. Null when neither has one.
    QImage cachedIcon(const LaunchpadApp& app);

    // Delivers the application's icon to `completion` later, on the main queue. Without
    // `forceReload`, an icon from cachedIcon is delivered by an asynchronous hop and nothing is
    // loaded. Otherwise the completion waits on the key's load, started only when none is
    // under way (a forced reload drops the cached image first). A completion is called at most
    // once, and never when no image could be made or the load was abandoned by
    // clearMemoryCache. Completions that touch a cell should hold it weakly.
    void loadIcon(const LaunchpadApp& app, bool forceReload, Completion completion);

    // An image drawn into a fresh 200 × 200 pixel bitmap (premultiplied ARGB, high-quality
    // scaling, the whole image stretched over the whole bitmap). Null for a null image. Safe on
    // any thread.
    static QImage renderIcon(const QImage& image);

    // Empties the memory cache and forgets every cached, placeholder and in-flight key. The PNG
    // files stay; loads under way are abandoned and their completions never called.
    void clearMemoryCache();

    // Drops every cached placeholder from the memory cache and forgets its key; returns their
    // file URLs (in no fixed order) so that the caller can have them loaded again.
    QList<QUrl> evictUnsupportedIcons();

    // The picture the memory cache holds for `key`, with the stamps its files had when it was
    // loaded (see IconSourceStamp); none when the cache holds no picture there, or one whose
    // files are unknown or were still changing when it was loaded (a placeholder, a PNG copy, an
    // icon file written moments before). Any thread.
    struct LoadedIcon {
        QImage image;
        IconSourceStamp stamp;
    };
    std::optional<LoadedIcon> loadedIcon(const QString& key);
    // Puts a picture loaded elsewhere (the first screen's file of the last start) into the memory
    // cache with the stamps it was loaded with, unless the cache already holds a picture for the
    // key. Whether it was put there. Any thread.
    bool adoptLoadedIcon(const QString& key, const QImage& image, const IconSourceStamp& stamp);

    // The memory cache by icon key; folder previews read it directly.
    IconMemoryCache& cache() { return cache_; }
    platform::DispatchQueue& loadingQueue() { return loadingQueue_; }
    // At the end of the program: the loads still queued are dropped and the one under way is
    // waited for, so that no load reads what the exit destroys. Later loads do nothing.
    void stopLoading();

    // The PNG cache folder and the file for an application id; empty when the id is not
    // persistable.
    const QString& persistentCacheDirectory() const { return configuration_.persistentCacheDirectory; }
    QString persistentCacheFile(const QString& id) const;
    // The PNG copy of an application, read and rendered; null when there is none, the id is not
    // persistable or the file cannot be read as an image. Any thread.
    QImage readPersistentIcon(const QString& id) const;
    // Whether a standardized path lies inside one of the external volume roots.
    bool isOnExternalVolume(const QString& path) const;

    // Snapshots of the tables (for diagnostics and tests). A delivery leaves the in-flight table
    // in the same step as its completions are queued on the main queue.
    QSet<QString> cachedKeys();
    QSet<QString> unsupportedKeys();
    QStringList inFlightKeys();

private:
    explicit AppIconRepository(Configuration configuration);

    platform::IconProvider& iconProvider() const;
    // The loads asked for since the last drain, decoded side by side, on loadingQueue.
    void drainPendingLoads();
    // The load, on loadingQueue.
    void performLoad(const QString& key, const QString& path, const QString& id, const QUuid& token);
    // Completes the key's request when `token` is still its token; on the loading threads.
    void deliver(const QString& key, const QUuid& token, const QImage& image, bool isPlaceholder,
                 const std::optional<IconSourceStamp>& source);
    void writePersistentIcon(const QString& id, const QImage& image) const;

    const Configuration configuration_;
    IconMemoryCache cache_;
    platform::DispatchQueue loadingQueue_;
    std::atomic<bool> stopped_ = false;

    // Guards everything below. The memory cache's own lock may be taken while it is held, never
    // the other way round.
    std::mutex stateMutex_;
    QHash<QString, InFlightRequest> inFlightRequests_;
    // The loads asked for and not yet taken by a drain, in the order they were asked for, and
    // whether a drain is queued to take them.
    struct PendingLoad {
        QString key;
        QString id;
        QUuid token;
    };
    QList<PendingLoad> pendingLoads_;
    bool drainQueued_ = false;
    QSet<QString> cachedKeys_;
    QSet<QString> unsupportedKeys_;
    // The stamps of the cached pictures whose files are known, with the picture they belong to
    // (its QImage::cacheKey), so that a picture put into the cache otherwise is never taken for
    // a stamped one.
    struct SourceRecord {
        qint64 imageKey = 0;
        IconSourceStamp stamp;
    };
    QHash<QString, SourceRecord> sources_;
};

} // namespace ambrix
