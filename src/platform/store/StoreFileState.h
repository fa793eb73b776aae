#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace ambrix::platform {

// A file as stat() sees it, following links: which file it is, and the size, times and mode
// that a write or a change of its metadata moves. The metadata tells cheaply that nothing
// changed; only the content tells whether what changed is what the file holds (see digestOf).
struct StoreFileState {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    mode_t mode = 0;

    bool operator==(const StoreFileState&) const = default;
    bool sameFile(const StoreFileState& other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }

    static StoreFileState of(const QString& path);

    // A sign of a file's content (a 128-bit XXH3 digest): equal for the same bytes, different for
    // any other content but by a vanishing chance. Empty when the file cannot be read.
    static QByteArray digestOf(const QString& path);
    static QByteArray digestOf(const char* data, qint64 size);
};

} // namespace ambrix::platform
