#include "platform/files/DirectoryWatcher.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrix::platform {

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct FolderKey {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FolderKey& other) const
    {
        return std::pair(device, inode) < std::pair(other.device, other.inode);
    }
    bool operator==(const FolderKey&) const = default;
};

struct Watch {
    QString path;
    int depth = 0;
    FolderKey key;
};

} // namespace

struct DirectoryWatcher::Impl {
    Limits limits;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, Watch> watches;
    std::set<FolderKey> watched;

    void addTree(const QString& path, int depth, bool followLink);
    bool addOne(const QString& path, int depth, bool followLink);
    // A folder that appeared at `path` by a move. Moved within the tree, its watches still name
    // its old place, so folders made inside it later would be looked for there: they are
    // dropped and the folder is watched afresh under its new name.
    void addMoved(const QString& path, int depth);
    // Reads what is waiting; true when anything counted as a change.
    bool readEvents();
};

bool DirectoryWatcher::Impl::addOne(const QString& path, int depth, bool followLink)
{
    if (static_cast<int>(watches.size()) >= limits.maxWatches) {
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    const int statResult = followLink ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    if (statResult != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    const FolderKey key{info.st_dev, info.st_ino};
    if (watched.count(key) > 0) {
        return false;
    }
    const std::uint32_t mask = followLink ? kWatchMask : (kWatchMask | IN_DONT_FOLLOW);
    const int wd = inotify_add_watch(fd, native.constData(), mask);
    if (wd < 0) {
        return false;
    }
    watched.insert(key);
    watches[wd] = Watch{path, depth, key};
    return true;
}

void DirectoryWatcher::Impl::addTree(const QString& path, int depth, bool followLink)
{
    if (!addOne(path, depth, followLink) || depth >= limits.maxDepth) {
        return;
    }
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (dir == nullptr) {
        return;
    }
    QStringList children;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0) {
            continue;
        }
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
            children.append(path + QLatin1Char('/') + QFile::decodeName(name));
        }
    }
    ::closedir(dir);
    for (const QString& child : children) {
        addTree(child, depth + 1, false);
    }
}

void DirectoryWatcher::Impl::addMoved(const QString& path, int depth)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return;
    }
    const FolderKey key{info.st_dev, info.st_ino};
    QString oldPath;
    if (watched.count(key) > 0) {
        for (const auto& [wd, watch] : watches) {
            if (watch.key == key) {
                oldPath = watch.path;
                break;
            }
        }
    }
    if (!oldPath.isEmpty()) {
        const QString oldPrefix = oldPath + QLatin1Char('/');
        for (auto it = watches.begin(); it != watches.end();) {
            if (it->second.path == oldPath || it->second.path.startsWith(oldPrefix)) {
                // Its IN_IGNORED finds no watch any more and passes.
                ::inotify_rm_watch(fd, it->first);
                watched.erase(it->second.key);
                it = watches.erase(it);
            } else {
                ++it;
            }
        }
    }
    addTree(path, depth, false);
}

bool DirectoryWatcher::Impl::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            changed = true;
            if (event->mask & IN_IGNORED) {
                // The folder is gone (removed, moved away or unmounted): forget its watch so that
                // a new folder with the same inode can be watched again.
                if (const auto found = watches.find(event->wd); found != watches.end()) {
                    watched.erase(found->second.key);
                    watches.erase(found);
                }
                continue;
            }
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                if (const auto found = watches.find(event->wd); found != watches.end()) {
                    const Watch parent = found->second;
                    if (parent.depth < limits.maxDepth) {
                        const QString path = parent.path + QLatin1Char('/') + QFile::decodeName(event->name);
                        if (event->mask & IN_MOVED_TO) {
                            addMoved(path, parent.depth + 1);
                        } else {
                            addTree(path, parent.depth + 1, false);
                        }
                    }
                }
            }
        }
    }
    return changed;
}

DirectoryWatcher::DirectoryWatcher(Limits limits, QObject* parent)
    : QObject(parent)
    , d_(std::make_unique<Impl>())
{
    d_->limits = limits;
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

bool DirectoryWatcher::start(const QStringList& roots)
{
    stop();
    d_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d_->fd < 0) {
        return false;
    }
    for (const QString& root : roots) {
        d_->addTree(QDir::cleanPath(root), 0, true);
    }
    if (d_->watches.empty()) {
        stop();
        return false;
    }
    d_->notifier = std::make_unique<QSocketNotifier>(d_->fd, QSocketNotifier::Read);
    connect(d_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (d_->readEvents() && onChange) {
            onChange();
        }
    });
    return true;
}

void DirectoryWatcher::stop()
{
    d_->notifier.reset();
    if (d_->fd >= 0) {
        ::close(d_->fd); // drops every watch with it
        d_->fd = -1;
    }
    d_->watches.clear();
    d_->watched.clear();
}

bool DirectoryWatcher::isRunning() const
{
    return d_->fd >= 0;
}

int DirectoryWatcher::watchCount() const
{
    return static_cast<int>(d_->watches.size());
}

} // namespace ambrix::platform
