#include "platform/files/DirectoryWatcher.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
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

// The watches of one inotify descriptor and the walk that adds them. The descriptor is shared:
// a walk on a worker thread fills a set of its own, which the main thread takes over at the end.
struct WatchSet {
    int fd = -1;
    DirectoryWatcher::Limits limits{};
    std::map<int, Watch> watches;
    std::set<FolderKey> watched;
    // Set from another thread to end a walk early.
    const std::atomic<bool>* cancelled = nullptr;

    void addTree(const QString& path, int depth, bool followLink);
    bool addOne(const QString& path, int depth, bool followLink);
};

bool WatchSet::addOne(const QString& path, int depth, bool followLink)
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

void WatchSet::addTree(const QString& path, int depth, bool followLink)
{
    if ((cancelled != nullptr && cancelled->load(std::memory_order_relaxed)) || !addOne(path, depth, followLink)
        || depth >= limits.maxDepth) {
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

// The walk's thread runs at this niceness (Linux gives each thread its own).
constexpr int kWalkNiceness = 10;

// A walk below the roots on a thread of its own.
struct BackgroundWalk {
    WatchSet set;
    QStringList roots;
    // The roots' watches that the main thread added before the walk.
    std::vector<int> rootWatches;
    std::atomic<bool> cancelled{false};
    std::thread thread;

    BackgroundWalk() = default;
    BackgroundWalk(const BackgroundWalk&) = delete;
    BackgroundWalk& operator=(const BackgroundWalk&) = delete;
    // Released without being taken over (its result dropped with the main queue at exit, or the
    // thread itself holding the last reference): the thread is ended or left to end on its own.
    ~BackgroundWalk()
    {
        if (!thread.joinable()) {
            return;
        }
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            cancelled.store(true);
            thread.join();
        }
    }

    void run()
    {
        // Background work: the thread yields to the others of the process (the launcher's
        // start on the main thread) when they compete for a processor.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWalkNiceness);
        set.cancelled = &cancelled;
        // The same walk as a synchronous start, so it ends with the same watches: a root met
        // inside an earlier root's tree keeps the depth it has there (adding a watch that exists
        // returns its descriptor).
        for (const QString& root : roots) {
            set.addTree(root, 0, true);
        }
        if (cancelled.load()) {
            return;
        }
        // A root that the walk left out (past the count limit) is not watched after all.
        for (const int wd : rootWatches) {
            if (set.watches.count(wd) == 0) {
                ::inotify_rm_watch(set.fd, wd);
            }
        }
    }
};

} // namespace

struct DirectoryWatcher::Impl {
    // The descriptor, the limits and the watches of the running watch.
    WatchSet set;
    std::unique_ptr<QSocketNotifier> notifier;
    // The walk under way, if any: until it ends, `set` holds the roots alone and no event is read.
    std::shared_ptr<BackgroundWalk> walk;

    // A folder that appeared at `path` by a move. Moved within the tree, its watches still name
    // its old place, so folders made inside it later would be looked for there: they are
    // dropped and the folder is watched afresh under its new name.
    void addMoved(const QString& path, int depth);
    // Reads what is waiting; true when anything counted as a change.
    bool readEvents();
    // Ends a walk under way and waits for its thread.
    void cancelWalk();
};

void DirectoryWatcher::Impl::addMoved(const QString& path, int depth)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return;
    }
    const FolderKey key{info.st_dev, info.st_ino};
    QString oldPath;
    if (set.watched.count(key) > 0) {
        for (const auto& [wd, watch] : set.watches) {
            if (watch.key == key) {
                oldPath = watch.path;
                break;
            }
        }
    }
    if (!oldPath.isEmpty()) {
        const QString oldPrefix = oldPath + QLatin1Char('/');
        for (auto it = set.watches.begin(); it != set.watches.end();) {
            if (it->second.path == oldPath || it->second.path.startsWith(oldPrefix)) {
                // Its IN_IGNORED finds no watch any more and passes.
                ::inotify_rm_watch(set.fd, it->first);
                set.watched.erase(it->second.key);
                it = set.watches.erase(it);
            } else {
                ++it;
            }
        }
    }
    set.addTree(path, depth, false);
}

bool DirectoryWatcher::Impl::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(set.fd, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_IGNORED) {
                // The folder is gone (removed, moved away or unmounted): forget its watch so that
                // a new folder with the same inode can be watched again. The end of a watch that
                // was removed on purpose finds none and is no change.
                if (const auto found = set.watches.find(event->wd); found != set.watches.end()) {
                    set.watched.erase(found->second.key);
                    set.watches.erase(found);
                    changed = true;
                }
                continue;
            }
            changed = true;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                if (const auto found = set.watches.find(event->wd); found != set.watches.end()) {
                    const Watch parent = found->second;
                    if (parent.depth < set.limits.maxDepth) {
                        const QString path = parent.path + QLatin1Char('/') + QFile::decodeName(event->name);
                        if (event->mask & IN_MOVED_TO) {
                            addMoved(path, parent.depth + 1);
                        } else {
                            set.addTree(path, parent.depth + 1, false);
                        }
                    }
                }
            }
        }
    }
    return changed;
}

void DirectoryWatcher::Impl::cancelWalk()
{
    if (walk) {
        walk->cancelled.store(true);
        walk->thread.join();
        walk.reset();
    }
}

DirectoryWatcher::DirectoryWatcher(Limits limits, QObject* parent)
    : QObject(parent)
    , d_(std::make_unique<Impl>())
{
    d_->set.limits = limits;
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

bool DirectoryWatcher::start(const QStringList& roots, Walk walk)
{
    stop();
    d_->set.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d_->set.fd < 0) {
        return false;
    }
    QStringList cleaned;
    for (const QString& root : roots) {
        cleaned.append(QDir::cleanPath(root));
    }
    if (walk == Walk::inBackground) {
        // The roots at once: what start returns, and the roots' own events from now on.
        for (const QString& root : cleaned) {
            d_->set.addOne(root, 0, true);
        }
    } else {
        for (const QString& root : cleaned) {
            d_->set.addTree(root, 0, true);
        }
    }
    if (d_->set.watches.empty()) {
        stop();
        return false;
    }
    if (walk == Walk::inBackground && d_->set.limits.maxDepth > 0) {
        auto background = std::make_shared<BackgroundWalk>();
        background->set.fd = d_->set.fd;
        background->set.limits = d_->set.limits;
        background->roots = cleaned;
        for (const auto& [wd, watch] : d_->set.watches) {
            background->rootWatches.push_back(wd);
        }
        try {
            background->thread = std::thread([background, self = QPointer<DirectoryWatcher>(this)] {
                background->run();
                DispatchQueue::main().async([background, self] {
                    // A walk that was cancelled since (a stop or a new start) is not taken over.
                    if (!self || self->d_->walk != background) {
                        return;
                    }
                    background->thread.join();
                    self->d_->walk.reset();
                    // Nothing touched the roots' watches meanwhile: no event was read.
                    self->d_->set.watches = std::move(background->set.watches);
                    self->d_->set.watched = std::move(background->set.watched);
                    // The events of the walk's time wait in the descriptor and are read at once.
                    self->enableNotifier();
                });
            });
            d_->walk = std::move(background);
            return true;
        } catch (const std::system_error&) {
            // No thread to spare: the walk runs here.
            for (const QString& root : cleaned) {
                d_->set.addTree(root, 0, true);
            }
        }
    }
    enableNotifier();
    return true;
}

void DirectoryWatcher::enableNotifier()
{
    d_->notifier = std::make_unique<QSocketNotifier>(d_->set.fd, QSocketNotifier::Read);
    connect(d_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (d_->readEvents() && onChange) {
            onChange();
        }
    });
}

void DirectoryWatcher::stop()
{
    d_->cancelWalk();
    d_->notifier.reset();
    if (d_->set.fd >= 0) {
        ::close(d_->set.fd); // drops every watch with it
        d_->set.fd = -1;
    }
    d_->set.watches.clear();
    d_->set.watched.clear();
}

bool DirectoryWatcher::isRunning() const
{
    return d_->set.fd >= 0;
}

bool DirectoryWatcher::isWalking() const
{
    return d_->walk != nullptr;
}

int DirectoryWatcher::watchCount() const
{
    return static_cast<int>(d_->set.watches.size());
}

} // namespace ambrix::platform
