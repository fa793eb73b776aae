#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace ambrix::platform {

// The picture that the desktop shows under the launcher. Areas are in device pixels of the whole
// desktop, top-left origin (a screen's native geometry). Both calls may run on any thread.
class DesktopPicture {
public:
    virtual ~DesktopPicture() = default;

    // A short text that changes whenever the picture inside `area` changes, so that work done on
    // one picture can be kept and reused; empty when there is no picture. Cheap: it reads no more
    // than a few samples of the picture.
    virtual QString identity(const QRect& area) const = 0;
    // The picture inside `area` (the part that lies inside it when the picture is smaller, or a
    // picture of any size that the caller fits itself); a null image when there is none or it
    // cannot be read.
    virtual QImage capture(const QRect& area) const = 0;

    // The system's desktop picture: on X11 the root window's background pixmap, which the
    // desktop's picture setters publish in "_XROOTPMAP_ID" (or "ESETROOT_PMAP_ID"); elsewhere
    // none. Created on first use, on the main thread, and never released.
    static std::shared_ptr<DesktopPicture> system();
};

// The root window's background pixmap of Qt's X11 connection. Without X11, or while no picture
// setter has published a pixmap, there is no picture.
//
// The pixels come through a shared-memory segment (MIT-SHM) where the server offers it, which
// spares the copy of a whole screen's picture through the X socket; else through the socket.
class RootWindowPicture final : public DesktopPicture {
public:
    enum class Transfer {
        sharedMemoryWhereOffered,
        // Always the socket (tests and benchmarks compare the two ways).
        socketOnly,
    };

    // Reads Qt's connection; construct on the main thread.
    explicit RootWindowPicture(Transfer transfer = Transfer::sharedMemoryWhereOffered);
    // Whether captures go through shared memory (it stops once the server fails to attach it).
    bool usesSharedMemory() const;
    ~RootWindowPicture() override;

    QString identity(const QRect& area) const override;
    QImage capture(const QRect& area) const override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A picture file. The identity follows the file's path, size and modification time; the file is
// decoded at no more than the size needed to fill the area.
class PictureFile final : public DesktopPicture {
public:
    explicit PictureFile(const QString& path);

    QString identity(const QRect& area) const override;
    QImage capture(const QRect& area) const override;

    // Larger files are not read.
    static constexpr qint64 maxFileSize = 256 * 1024 * 1024;

private:
    QString path_;
};

// A picture set by hand, for tests and benchmarks; counts what it was asked.
class FakeDesktopPicture final : public DesktopPicture {
public:
    QString identity(const QRect& area) const override;
    QImage capture(const QRect& area) const override;

    // A null image means no picture. The identity is the given text, else one made up per image.
    void setPicture(const QImage& picture, const QString& identity = {});
    int identityCount() const { return identities_.load(); }
    int captureCount() const { return captures_.load(); }

private:
    mutable std::mutex mutex_;
    QImage picture_;
    QString identity_;
    mutable std::atomic<int> identities_{0};
    mutable std::atomic<int> captures_{0};
};

} // namespace ambrix::platform
