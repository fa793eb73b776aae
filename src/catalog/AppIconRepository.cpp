#include "catalog/AppIconRepository.h"

#include "catalog/MainThreadRelease.h"
#include "platform/files/BundlePaths.h"
#include "platform/files/StandardPaths.h"
#include "platform/workspace/WorkspaceIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

namespace ambrix {

using platform::DispatchQueue;

namespace {

QString pngSuffix()
{
    return QStringLiteral(".png");
}

} // namespace

AppIconRepository::Configuration AppIconRepository::defaultConfiguration()
{
    QString base = platform::StandardPaths::applicationSupport();
    if (base.isEmpty()) {
        base = platform::StandardPaths::temporary();
    }
    Configuration configuration;
    configuration.persistentCacheDirectory = base + QStringLiteral("/Ambrix/AppIcons");
    configuration.externalVolumeRoots = defaultExternalVolumeRoots();
    return configuration;
}

QStringList AppIconRepository::defaultExternalVolumeRoots()
{
    return {QStringLiteral("/Volumes"), QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
}

AppIconRepository& AppIconRepository::shared()
{
    static std::shared_ptr<AppIconRepository>* instance =
        new std::shared_ptr<AppIconRepository>(make(defaultConfiguration()));
    return **instance;
}

std::shared_ptr<AppIconRepository> AppIconRepository::make(Configuration configuration)
{
    return makeMainThreadReleased(new AppIconRepository(std::move(configuration)));
}

AppIconRepository::AppIconRepository(Configuration configuration)
    : configuration_(std::move(configuration)),
      cache_(cacheCountLimit, cacheTotalCostLimit),
      loadingQueue_(QStringLiteral("com.ambrixapp.icon-repository"), platform::QualityOfService::userInitiated)
{
    // A folder that cannot be made is created again before each write; failure is ignored.
    if (!configuration_.persistentCacheDirectory.isEmpty()) {
        QDir().mkpath(configuration_.persistentCacheDirectory);
    }
}

// The loading queue is a member: its worker finishes what is queued (closures hold the
// repository weakly and do nothing once it is gone) and is joined here.
AppIconRepository::~AppIconRepository() = default;

QString AppIconRepository::iconKey(const QUrl& url)
{
    return platform::BundlePaths::standardized(url);
}

QString AppIconRepository::iconKey(const LaunchpadApp& app)
{
    return iconKey(app.url());
}

QSet<QString> AppIconRepository::iconKeys(const QList<QUrl>& urls)
{
    QSet<QString> keys;
    for (const QUrl& url : urls) {
        const QString key = iconKey(url);
        if (!key.isEmpty()) {
            keys.insert(key);
        }
    }
    return keys;
}

bool AppIconRepository::isPersistableId(const QString& id)
{
    // The canonical text is 36 characters; anything else (braces, padding, separators, path
    // parts) is refused before parsing.
    if (id.size() != 36) {
        return false;
    }
    const QUuid uuid = QUuid::fromString(QStringView(id));
    return uuid.toString(QUuid::WithoutBraces).compare(id, Qt::CaseInsensitive) == 0;
}

QImage AppIconRepository::cachedIcon(const LaunchpadApp& app)
{
    const QString key = iconKey(app);
    if (key.isEmpty()) {
        return {};
    }
    QImage image = cache_.object(key);
    if (!image.isNull() || !app.isSourceUnavailable()) {
        return image;
    }
    image = readPersistentIcon(app.id());
    if (!image.isNull()) {
        // Kept for the cells without marking the key as loaded: a load once the volume is back
        // replaces it.
        cache_.setObject(key, image, IconMemoryCache::costOf(image));
    }
    return image;
}

void AppIconRepository::loadIcon(const LaunchpadApp& app, bool forceReload, Completion completion)
{
    if (!completion) {
        completion = [](const QImage&) {};
    }
    const QString key = iconKey(app);
    if (key.isEmpty()) {
        return; // not a local file: nothing to load an icon from
    }
    if (!forceReload) {
        QImage image = cachedIcon(app);
        if (!image.isNull()) {
            DispatchQueue::main().async([completion = std::move(completion), image = std::move(image)] { completion(image); });
            return;
        }
    }

    // Made before the lock is taken, so that the lock covers only the tables.
    const QUuid token = QUuid::createUuid();
    QImage delivered;
    bool queueDrain = false;
    [&] {
        const std::lock_guard lock(stateMutex_);
        if (forceReload) {
            cache_.removeObject(key);
            cachedKeys_.remove(key);
            unsupportedKeys_.remove(key);
            sources_.remove(key);
        } else if (cachedKeys_.contains(key)) {
            // A load delivered between the look into the cache above and taking the lock: its
            // picture is the answer, rather than a second decode of the same file.
            delivered = cache_.object(key);
            if (!delivered.isNull()) {
                return;
            }
        }
        const auto running = inFlightRequests_.find(key);
        if (running != inFlightRequests_.end()) {
            running->completions.append(std::move(completion));
            return;
        }
        inFlightRequests_.insert(key, InFlightRequest{token, {std::move(completion)}});
        pendingLoads_.append(PendingLoad{key, app.id(), token});
        queueDrain = !std::exchange(drainQueued_, true);
    }();
    if (!delivered.isNull()) {
        DispatchQueue::main().async([completion = std::move(completion), image = std::move(delivered)] { completion(image); });
        return;
    }
    if (!queueDrain) {
        return; // joined a load under way, or one that a queued drain will take
    }

    std::weak_ptr<AppIconRepository> weak = weak_from_this();
    loadingQueue_.async([weak] {
        if (const auto self = weak.lock(); self && !self->stopped_) {
            self->drainPendingLoads();
        }
    });
}

void AppIconRepository::drainPendingLoads()
{
    // Cells that come into view together (a page, a search's results) ask for their icons one
    // after another; decoding them side by side brings the page's pictures in a few times sooner
    // than one by one. Loads asked for meanwhile wait for the next drain, queued behind this one.
    QList<PendingLoad> loads;
    {
        const std::lock_guard lock(stateMutex_);
        loads.swap(pendingLoads_);
        drainQueued_ = false;
    }
    platform::DispatchQueue::concurrentPerform(static_cast<std::size_t>(loads.size()), [&](std::size_t i) {
        if (!stopped_) {
            const PendingLoad& load = loads[static_cast<qsizetype>(i)];
            // The standardized path is the key itself.
            performLoad(load.key, load.key, load.id, load.token);
        }
    });
}

void AppIconRepository::stopLoading()
{
    stopped_ = true;
    loadingQueue_.sync([] {});
}

void AppIconRepository::performLoad(const QString& key, const QString& path, const QString& id, const QUuid& token)
{
    // The bundle is stamped before its icon is read and the icon file as it is opened, so that
    // a change made during or after the load shows as stamps other than the picture's.
    std::optional<IconSourceStamp> source = IconSourceStamp::of(path);
    platform::WorkspaceIcon icon = iconProvider().iconForFile(path, maxCachedIconPixelLength);

    // Without an icon of its own (a volume that is not mounted, a bundle whose icon went
    // missing) an earlier PNG copy counts as the application's own icon.
    if (icon.isPlaceholder) {
        QImage saved = readPersistentIcon(id);
        if (!saved.isNull()) {
            deliver(key, token, saved, false, std::nullopt);
            return;
        }
    }

    if (source && !icon.isPlaceholder && (icon.sourceFile.isEmpty() || icon.sourceStamp)) {
        source->iconFile = icon.sourceFile;
        source->icon = icon.sourceStamp;
        if (!source->isSettled()) {
            source.reset();
        }
    } else {
        source.reset();
    }
    QImage rendered = renderIcon(icon.image);
    icon.image = QImage(); // release the source picture before the write
    deliver(key, token, rendered, icon.isPlaceholder, source);
    if (!rendered.isNull() && !icon.isPlaceholder && isOnExternalVolume(path)) {
        writePersistentIcon(id, rendered);
    }
}

void AppIconRepository::deliver(const QString& key, const QUuid& token, const QImage& image, bool isPlaceholder,
                                const std::optional<IconSourceStamp>& source)
{
    // Runs inside a drain, which holds the repository.
    QList<Completion> completions;
    {
        const std::lock_guard lock(stateMutex_);
        const auto request = inFlightRequests_.find(key);
        // Cleared (and perhaps asked again) while this load ran: the result belongs to nobody.
        if (request == inFlightRequests_.end() || request->id != token) {
            return;
        }
        completions = std::move(request->completions);
        inFlightRequests_.erase(request);
        if (image.isNull()) {
            return;
        }
        cache_.setObject(key, image, IconMemoryCache::costOf(image));
        cachedKeys_.insert(key);
        if (source) {
            sources_.insert(key, SourceRecord{image.cacheKey(), *source});
        } else {
            sources_.remove(key);
        }
        if (isPlaceholder) {
            unsupportedKeys_.insert(key);
        } else {
            unsupportedKeys_.remove(key);
        }
        // Queued (not called) under the lock: whoever sees the request gone from the table, or
        // the key among the cached ones, finds its completions already on the main queue, ahead
        // of anything queued after. The completions are moved out, so none is destroyed here.
        DispatchQueue::main().async([completions = std::move(completions), image] {
            for (const Completion& completion : completions) {
                completion(image);
            }
        });
    }
}

QImage AppIconRepository::renderIcon(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    const int length = maxCachedIconPixelLength;
    QImage bitmap(length, length, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        // No memory for the bitmap: the picture as it is.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    bitmap.fill(Qt::transparent);
    // Scaling first gives an area-averaged reduction (sharper than the painter's bilinear
    // sampling when a 256 or 512 pixel entry is reduced); the copy then replaces every pixel.
    const QImage source = image.size() == bitmap.size()
        ? image
        : image.scaled(bitmap.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&bitmap);
    if (!painter.isActive()) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, length, length), source);
    painter.end();
    return bitmap;
}

void AppIconRepository::clearMemoryCache()
{
    cache_.removeAllObjects();
    // The abandoned completions are destroyed after the lock is let go.
    QHash<QString, InFlightRequest> abandoned;
    const std::lock_guard lock(stateMutex_);
    abandoned.swap(inFlightRequests_);
    cachedKeys_.clear();
    unsupportedKeys_.clear();
    pendingLoads_.clear();
    sources_.clear();
}

std::optional<AppIconRepository::LoadedIcon> AppIconRepository::loadedIcon(const QString& key)
{
    const std::lock_guard lock(stateMutex_);
    const auto record = sources_.constFind(key);
    if (record == sources_.constEnd()) {
        return std::nullopt;
    }
    QImage image = cache_.object(key);
    if (image.isNull() || image.cacheKey() != record->imageKey) {
        return std::nullopt;
    }
    return LoadedIcon{std::move(image), record->stamp};
}

bool AppIconRepository::adoptLoadedIcon(const QString& key, const QImage& image, const IconSourceStamp& stamp)
{
    const std::lock_guard lock(stateMutex_);
    // A picture loaded meanwhile is at least as new as one loaded before.
    if (image.isNull() || cache_.contains(key)) {
        return false;
    }
    cache_.setObject(key, image, IconMemoryCache::costOf(image));
    sources_.insert(key, SourceRecord{image.cacheKey(), stamp});
    return true;
}

QList<QUrl> AppIconRepository::evictUnsupportedIcons()
{
    QStringList keys;
    {
        const std::lock_guard lock(stateMutex_);
        for (const QString& key : std::as_const(unsupportedKeys_)) {
            if (cachedKeys_.contains(key)) {
                keys.append(key);
            }
        }
        for (const QString& key : std::as_const(keys)) {
            cache_.removeObject(key);
            unsupportedKeys_.remove(key);
            cachedKeys_.remove(key);
            sources_.remove(key);
        }
    }
    QList<QUrl> urls;
    urls.reserve(keys.size());
    for (const QString& key : std::as_const(keys)) {
        // Bundles are folders, and file URLs of folders end in "/", as the scan makes them.
        urls.append(platform::BundlePaths::fileUrl(key, QFileInfo(key).isDir()));
    }
    return urls;
}

QString AppIconRepository::persistentCacheFile(const QString& id) const
{
    if (!isPersistableId(id) || configuration_.persistentCacheDirectory.isEmpty()) {
        return {};
    }
    return configuration_.persistentCacheDirectory + QLatin1Char('/') + id + pngSuffix();
}

QImage AppIconRepository::readPersistentIcon(const QString& id) const
{
    const QString file = persistentCacheFile(id);
    if (file.isEmpty()) {
        return {};
    }
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return renderIcon(image);
}

void AppIconRepository::writePersistentIcon(const QString& id, const QImage& image) const
{
    const QString file = persistentCacheFile(id);
    if (file.isEmpty()) {
        return;
    }
    QDir().mkpath(configuration_.persistentCacheDirectory);
    // Written whole beside the target, then renamed over it; every error is ignored.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return;
    }
    if (!image.save(&out, "PNG")) {
        out.cancelWriting();
        return;
    }
    out.commit();
}

bool AppIconRepository::isOnExternalVolume(const QString& path) const
{
    for (const QString& root : configuration_.externalVolumeRoots) {
        if (root.isEmpty()) {
            continue;
        }
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (path.startsWith(prefix) && path.size() > prefix.size()) {
            return true;
        }
    }
    return false;
}

platform::IconProvider& AppIconRepository::iconProvider() const
{
    return configuration_.iconProvider ? *configuration_.iconProvider : platform::IconProvider::shared();
}

QSet<QString> AppIconRepository::cachedKeys()
{
    const std::lock_guard lock(stateMutex_);
    return cachedKeys_;
}

QSet<QString> AppIconRepository::unsupportedKeys()
{
    const std::lock_guard lock(stateMutex_);
    return unsupportedKeys_;
}

QStringList AppIconRepository::inFlightKeys()
{
    const std::lock_guard lock(stateMutex_);
    return inFlightRequests_.keys();
}

} // namespace ambrix
