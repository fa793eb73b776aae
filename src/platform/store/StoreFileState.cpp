/*
 * Reads a file's identity and metadata through stat, and hashes content with XXH3-128, either
 * streamed from a file in 1 MiB chunks or in one call over a buffer. Both digests use the
 * canonical byte form, so a file and a buffer holding the same bytes compare equal.
 */
#include "platform/store/StoreFileState.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <xxhash.h>

namespace ambrix::platform {

namespace {

QByteArray bytesOf(const XXH128_hash_t& hash)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    // The canonical form is big-endian, so the 16 bytes do not depend on the host's byte order.
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), int(sizeof canonical.digest));
}

} // namespace

StoreFileState StoreFileState::of(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        // Any stat failure (missing file, no permission, a link that leads nowhere) gives the
        // default state: exists false and all zeros.
        return {};
    }
    // For example, 3 s and 500 ns gives 3000000500.
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    // The mode keeps only the permission and special bits (07777), not the file type.
    return {true,
            quint64(status.st_dev),
            quint64(status.st_ino),
            qint64(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim),
            mode_t(status.st_mode & 07777)};
}

QByteArray StoreFileState::digestOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // The state is freed on every return; when it cannot be allocated, whole is false and the
    // result is empty.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    bool whole = state && XXH3_128bits_reset(state.get()) == XXH_OK;
    constexpr size_t chunk = size_t(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    while (whole) {
        const ssize_t read = ::read(fd, buffer.get(), chunk);
        // An interrupted read is retried, not taken as the end.
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            // A read of 0 is the end of the file and completes the digest; a read error gives an
            // empty array, never the digest of part of the file.
            whole = read == 0;
            break;
        }
        whole = XXH3_128bits_update(state.get(), buffer.get(), size_t(read)) == XXH_OK;
    }
    ::close(fd);
    return whole ? bytesOf(XXH3_128bits_digest(state.get())) : QByteArray();
}

QByteArray StoreFileState::digestOf(const char* data, qint64 size)
{
    // The one-shot hash equals the streamed hash of the same bytes.
    return bytesOf(XXH3_128bits(data, size_t(size)));
}

} // namespace ambrix::platform
