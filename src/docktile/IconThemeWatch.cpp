#include "docktile/IconThemeWatch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace ambrix {

IconThemeWatch::IconThemeWatch(const QString& filePath, QObject* parent)
    : QObject(parent), path_(filePath), folder_(QFileInfo(filePath).absolutePath())
{
}

void IconThemeWatch::start()
{
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        // A file replaced atomically shows as a change of its folder; one written in place as a
        // change of the file.
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &IconThemeWatch::check);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &IconThemeWatch::check);
        stamp_ = stampOf(path_);
    }
    if (!watcher_->directories().contains(folder_) && QFileInfo(folder_).isDir()) {
        watcher_->addPath(folder_);
    }
    if (!watcher_->files().contains(path_) && QFileInfo(path_).isFile()) {
        watcher_->addPath(path_);
    }
}

void IconThemeWatch::stop()
{
    delete watcher_;
    watcher_ = nullptr;
}

IconThemeWatch::Stamp IconThemeWatch::stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return Stamp{true, static_cast<qint64>(info.st_size),
                 static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                 static_cast<quint64>(info.st_ino)};
}

void IconThemeWatch::check()
{
    if (!watcher_) {
        return;
    }
    // A replaced file is a new file: watch that one.
    start();
    const Stamp now = stampOf(path_);
    if (now == stamp_) {
        return;
    }
    stamp_ = now;
    emit changed();
}

} // namespace ambrix
