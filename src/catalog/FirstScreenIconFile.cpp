#include "catalog/FirstScreenIconFile.h"

#include "catalog/AppIconRepository.h"
#include "catalog/CacheFile.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/StandardPaths.h"

#include <QDataStream>
#include <QFile>

#include <memory>

namespace ambrix {

namespace {

// The last character of the magic is the layout's version (2: the icon file is stamped too). A
// file larger than the limit is not one of ours (160 icons of 200 × 200 pixels, uncompressed, are
// about 26 MB). Not sealed: the file is read at every start before the first picture, and each
// icon's unpacked size is checked.
constexpr CacheFileFormat kFormat{"AMBXFSI2", 64 * 1024 * 1024, false};
// Fast to unpack: the file is read at every start, before the first picture.
constexpr int kCompressionLevel = 1;

// An image over the unpacked rows, which it keeps alive: no copy of the pixels.
QImage imageOver(QByteArray rows, int side)
{
    auto* owner = new QByteArray(std::move(rows));
    QImage image(reinterpret_cast<uchar*>(owner->data()), side, side, side * 4, QImage::Format_ARGB32_Premultiplied,
                 [](void* info) { delete static_cast<QByteArray*>(info); }, owner);
    if (image.isNull()) {
        delete owner;
    }
    return image;
}

} // namespace

QString FirstScreenIconFile::standardPath()
{
    const QString caches = platform::StandardPaths::caches();
    return caches.isEmpty() ? QString() : caches + QStringLiteral("/app.veltrano.Ambrix/FirstScreenIcons.cache");
}

FirstScreenIconFile::FirstScreenIconFile(QString path, int pixelLength)
    : path_(std::move(path)), pixelLength_(pixelLength)
{
}

QList<FirstScreenIconFile::Entry> FirstScreenIconFile::read() const
{
    QList<Entry> entries;
    const std::optional<QByteArray> body = readCacheFile(path_, kFormat);
    if (!body) {
        return entries;
    }
    QDataStream in(*body);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 side = 0;
    quint32 count = 0;
    in >> side >> count;
    if (in.status() != QDataStream::Ok || side != pixelLength_ || count > maxEntries) {
        return entries;
    }
    const qsizetype rowBytes = qsizetype(side) * side * 4;
    QList<Entry> read;
    for (quint32 i = 0; i < count; ++i) {
        Entry entry;
        QByteArray packed;
        in >> entry.key >> entry.stamp >> packed;
        if (in.status() != QDataStream::Ok) {
            return entries;
        }
        // One stat of each stamped file: cheap beside decoding the icon again.
        const std::optional<IconSourceStamp> now = IconSourceStamp::of(entry.key, entry.stamp.iconFile);
        if (!now || !(*now == entry.stamp)) {
            continue;
        }
        QByteArray rows = qUncompress(packed);
        if (rows.size() != rowBytes) {
            return entries;
        }
        entry.image = imageOver(std::move(rows), side);
        if (!entry.image.isNull()) {
            read.append(std::move(entry));
        }
    }
    if (!in.atEnd()) {
        return entries;
    }
    return read;
}

bool FirstScreenIconFile::write(const QList<Entry>& entries) const
{
    QList<const Entry*> kept;
    for (const Entry& entry : entries) {
        if (kept.size() == maxEntries) {
            break;
        }
        if (entry.image.width() == pixelLength_ && entry.image.height() == pixelLength_
            && entry.image.format() == QImage::Format_ARGB32_Premultiplied && !entry.key.isEmpty()) {
            kept.append(&entry);
        }
    }
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << qint32(pixelLength_) << quint32(kept.size());
        for (const Entry* entry : std::as_const(kept)) {
            const QImage& image = entry->image;
            QByteArray rows;
            rows.reserve(qsizetype(pixelLength_) * pixelLength_ * 4);
            for (int y = 0; y < image.height(); ++y) {
                rows.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(pixelLength_) * 4);
            }
            out << entry->key << entry->stamp << qCompress(rows, kCompressionLevel);
        }
        if (out.status() != QDataStream::Ok) {
            return false;
        }
    }
    return writeCacheFile(path_, kFormat, body);
}

// --- Between two starts ----------------------------------------------------------------------------

// Touched on the repository's loading queue only (serial), except `file`, which never changes.
struct FirstScreenIcons::State {
    QString file;
    QList<std::pair<QString, IconSourceStamp>> read;
    QSet<QString> preloaded;
};

FirstScreenIcons& FirstScreenIcons::shared()
{
    static auto* icons = [] {
        AppIconRepository& repository = AppIconRepository::shared();
        return new FirstScreenIcons(repository.shared_from_this(), FirstScreenIconFile::standardPath());
    }();
    return *icons;
}

FirstScreenIcons::FirstScreenIcons(std::shared_ptr<AppIconRepository> repository, QString file)
    : repository_(repository), state_(std::make_shared<State>())
{
    state_->file = std::move(file);
}

void FirstScreenIcons::preload()
{
    const std::shared_ptr<AppIconRepository> repository = repository_.lock();
    if (preloadStarted_ || !repository || state_->file.isEmpty()) {
        return;
    }
    preloadStarted_ = true;
    std::weak_ptr<AppIconRepository> weak = repository;
    repository->loadingQueue().async([weak, state = state_] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        const QList<FirstScreenIconFile::Entry> entries =
            FirstScreenIconFile(state->file, AppIconRepository::maxCachedIconPixelLength).read();
        for (const FirstScreenIconFile::Entry& entry : entries) {
            state->read.append({entry.key, entry.stamp});
            // An icon loaded meanwhile is at least as new as the file's.
            if (self->adoptLoadedIcon(entry.key, entry.image, entry.stamp)) {
                state->preloaded.insert(entry.key);
            }
        }
    });
}

void FirstScreenIcons::keep(const QList<LaunchpadAppPtr>& apps, double delay)
{
    if (kept_ || state_->file.isEmpty()) {
        return;
    }
    kept_ = true;
    QStringList keys;
    for (const LaunchpadAppPtr& app : apps) {
        const QString key = app ? AppIconRepository::iconKey(*app) : QString();
        if (!key.isEmpty() && !keys.contains(key)) {
            keys.append(key);
        }
    }
    std::weak_ptr<AppIconRepository> weak = repository_;
    platform::DispatchQueue::main().asyncAfter(delay, [weak, keys, state = state_] {
        const auto repository = weak.lock();
        if (!repository) {
            return;
        }
        // Behind the loads asked for until then; the start is long over.
        repository->loadingQueue().async([weak, keys, state] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            QList<FirstScreenIconFile::Entry> entries;
            QList<std::pair<QString, IconSourceStamp>> stamps;
            for (const QString& key : keys) {
                if (entries.size() == FirstScreenIconFile::maxEntries) {
                    break;
                }
                // With the stamps taken when the picture was loaded: a file changed since then
                // (or while it was read) does not match them, and is read afresh at the next start.
                std::optional<AppIconRepository::LoadedIcon> loaded = self->loadedIcon(key);
                if (!loaded) {
                    continue;
                }
                stamps.append({key, loaded->stamp});
                entries.append({key, loaded->stamp, std::move(loaded->image)});
            }
            if (entries.isEmpty() || stamps == state->read) {
                return;
            }
            FirstScreenIconFile(state->file, AppIconRepository::maxCachedIconPixelLength).write(entries);
        });
    });
}

QSet<QString> FirstScreenIcons::preloadedKeys() const
{
    QSet<QString> keys;
    if (const auto repository = repository_.lock()) {
        repository->loadingQueue().sync([&] { keys = state_->preloaded; });
    }
    return keys;
}

} // namespace ambrix
