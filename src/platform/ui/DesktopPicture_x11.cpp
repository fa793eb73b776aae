#include "platform/ui/DesktopPicture.h"

#include "platform/ui/X11Support_p.h"

#include <QHash>

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ambrix::platform {

namespace {

// The properties in which picture setters publish the root window's background pixmap, the first
// the one every setter writes.
constexpr const char* kRootPixmapProperties[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};

// A System V shared-memory segment that the X server writes captured pixels into (MIT-SHM), so
// that a picture of tens of megabytes never travels through the X socket.
class SharedSegment {
public:
    SharedSegment() = default;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    ~SharedSegment() { release(); }

    // Makes the segment hold at least `bytes`; false when the system or the server refuses one
    // (a server on another machine cannot attach our memory).
    bool reserve(xcb_connection_t* conn, size_t bytes)
    {
        if (data_ != nullptr && size_ >= bytes) {
            return true;
        }
        release();
        const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            return false;
        }
        void* address = ::shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            ::shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(conn);
        xcb_generic_error_t* error = xcb_request_check(conn, xcb_shm_attach_checked(conn, seg, id, 0));
        // Marked for removal once attached: it goes away when the last side detaches, even if
        // this process dies.
        ::shmctl(id, IPC_RMID, nullptr);
        if (error != nullptr) {
            std::free(error);
            ::shmdt(address);
            return false;
        }
        conn_ = conn;
        seg_ = seg;
        data_ = static_cast<uint8_t*>(address);
        size_ = bytes;
        return true;
    }

    void release()
    {
        if (data_ == nullptr) {
            return;
        }
        if (!xcb_connection_has_error(conn_)) {
            xcb_shm_detach(conn_, seg_);
            xcb_flush(conn_);
        }
        ::shmdt(data_);
        data_ = nullptr;
        size_ = 0;
    }

    // Lets go of the memory without a word to the server (whose connection may be gone); the
    // server's attachment ends with its connection.
    void abandon()
    {
        if (data_ != nullptr) {
            ::shmdt(data_);
            data_ = nullptr;
            size_ = 0;
        }
    }

    xcb_shm_seg_t seg() const { return seg_; }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The segments of one picture source. A captured image lives in the segment the server wrote it
// to (no copy of the picture is made); once the image is released the segment comes back here
// and the next capture reuses it, its pages already in place.
class SegmentPool {
public:
    explicit SegmentPool(xcb_connection_t* conn) : conn_(conn) {}

    // A segment of at least `bytes`; null when none can be made.
    std::unique_ptr<SharedSegment> take(size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if ((*it)->size() >= bytes) {
                    std::unique_ptr<SharedSegment> segment = std::move(*it);
                    free_.erase(it);
                    return segment;
                }
            }
            // Too small for the pictures asked for now.
            free_.clear();
        }
        auto segment = std::make_unique<SharedSegment>();
        if (!segment->reserve(conn_, bytes)) {
            return nullptr;
        }
        return segment;
    }

    void give(std::unique_ptr<SharedSegment> segment)
    {
        std::lock_guard lock(mutex_);
        // One spare is enough: a caller holds at most a picture or two at a time.
        if (free_.size() < 1) {
            free_.push_back(std::move(segment));
        }
    }

private:
    xcb_connection_t* conn_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SharedSegment>> free_;
};

// A segment lent to an image; it goes back to its pool when the image lets go of it.
struct SegmentLease {
    std::weak_ptr<SegmentPool> pool;
    std::unique_ptr<SharedSegment> segment;

    static void end(void* info)
    {
        std::unique_ptr<SegmentLease> lease(static_cast<SegmentLease*>(info));
        if (auto pool = lease->pool.lock()) {
            pool->give(std::move(lease->segment));
        } else {
            lease->segment->abandon();
        }
    }
};

} // namespace

struct RootWindowPicture::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t properties[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};
    // Captures go through shared memory while the server offers it and attaching works.
    mutable std::mutex sharedMutex;
    mutable bool sharedMemory = false;
    std::shared_ptr<SegmentPool> segments;

    // The published pixmap and the part of `area` that it covers; none when there is none.
    struct Source {
        xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
        QRect covered;
        uint8_t depth = 0;
    };

    xcb_pixmap_t publishedPixmap() const
    {
        for (const xcb_atom_t property : properties) {
            if (property == XCB_ATOM_NONE) {
                continue;
            }
            auto reply = x11::adopt(xcb_get_property_reply(
                conn, xcb_get_property(conn, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
            if (reply && reply->type == XCB_ATOM_PIXMAP && reply->format == 32
                && xcb_get_property_value_length(reply.get()) >= 4) {
                xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
                std::memcpy(&pixmap, xcb_get_property_value(reply.get()), sizeof pixmap);
                if (pixmap != XCB_PIXMAP_NONE) {
                    return pixmap;
                }
            }
        }
        return XCB_PIXMAP_NONE;
    }

    Source source(const QRect& area) const
    {
        Source found;
        if (!conn || area.isEmpty()) {
            return found;
        }
        const xcb_pixmap_t pixmap = publishedPixmap();
        if (pixmap == XCB_PIXMAP_NONE) {
            return found;
        }
        // A pixmap id left behind by a setter that has gone answers with an error here.
        xcb_generic_error_t* error = nullptr;
        auto geometry = x11::adopt(xcb_get_geometry_reply(conn, xcb_get_geometry(conn, pixmap), &error));
        std::free(error);
        if (!geometry) {
            return found;
        }
        found.covered = area.intersected(QRect(0, 0, geometry->width, geometry->height));
        if (!found.covered.isEmpty()) {
            found.pixmap = pixmap;
            found.depth = geometry->depth;
        }
        return found;
    }

    // The bits per pixel and row padding (in bits) of images of `depth`; 0 when unknown.
    std::pair<int, int> pixmapFormat(uint8_t depth) const
    {
        const xcb_setup_t* setup = xcb_get_setup(conn);
        xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
        for (; it.rem; xcb_format_next(&it)) {
            if (it.data->depth == depth) {
                return {it.data->bits_per_pixel, it.data->scanline_pad};
            }
        }
        return {0, 0};
    }

    // The bits per pixel and row length in bytes of a Z-format image of `depth` and `size`, for
    // the pictures this code reads (16-bit, or 32-bit pixels of depth 24 or 32); none for others.
    std::optional<std::pair<int, qsizetype>> layoutFor(uint8_t depth, const QSize& size) const
    {
        const auto [bitsPerPixel, pad] = pixmapFormat(depth);
        if (pad <= 0 || (bitsPerPixel != 32 && bitsPerPixel != 16) || (bitsPerPixel == 16 && depth != 16)
            || (bitsPerPixel == 32 && depth < 24)) {
            return std::nullopt;
        }
        const qsizetype stride = ((qsizetype(size.width()) * bitsPerPixel + pad - 1) / pad) * pad / 8;
        return std::make_pair(bitsPerPixel, stride);
    }

    bool serverIsMsbFirst() const { return xcb_get_setup(conn)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST; }

    // A copy of the server's pixels as an opaque image.
    QImage copyImage(const uint8_t* data, int bitsPerPixel, qsizetype stride, const QSize& size) const
    {
        const bool msbFirst = serverIsMsbFirst();
        QImage image(size, bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_RGB16);
        if (image.isNull()) {
            return {};
        }
        for (int y = 0; y < size.height(); ++y) {
            const uint8_t* row = data + stride * y;
            if (bitsPerPixel == 32) {
                auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    uint32_t pixel;
                    std::memcpy(&pixel, row + 4 * x, 4);
                    // The top byte is padding (or the alpha of a 32-bit visual); an opaque
                    // picture carries 0xff there.
                    out[x] = (msbFirst ? __builtin_bswap32(pixel) : pixel) | 0xff000000u;
                }
            } else {
                auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    uint16_t pixel;
                    std::memcpy(&pixel, row + 2 * x, 2);
                    out[x] = msbFirst ? __builtin_bswap16(pixel) : pixel;
                }
            }
        }
        return image;
    }

    // The reply's pixels as an image. 32-bit pixels in the client's byte order are used where they
    // lie, without a copy: the image owns the reply and frees it.
    QImage toImage(x11::Reply<xcb_get_image_reply_t> reply, const QSize& size) const
    {
        const auto layout = layoutFor(reply->depth, size);
        if (!layout) {
            return {};
        }
        const auto [bitsPerPixel, stride] = *layout;
        if (qsizetype(xcb_get_image_data_length(reply.get())) < stride * size.height()) {
            return {};
        }
        uint8_t* data = xcb_get_image_data(reply.get());
        if (bitsPerPixel != 32) {
            return copyImage(data, bitsPerPixel, stride, size);
        }
        const bool msbFirst = serverIsMsbFirst();
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + stride * y);
            for (int x = 0; x < size.width(); ++x) {
                row[x] = (msbFirst ? __builtin_bswap32(row[x]) : row[x]) | 0xff000000u;
            }
        }
        xcb_get_image_reply_t* owned = reply.release();
        return QImage(data, size.width(), size.height(), stride, QImage::Format_RGB32,
                      [](void* info) { std::free(info); }, owned);
    }

    // The picture through shared memory; none when that way is closed or fails (the caller then
    // reads it through the socket).
    std::optional<QImage> captureShared(const Source& source) const
    {
        {
            std::lock_guard lock(sharedMutex);
            if (!sharedMemory) {
                return std::nullopt;
            }
        }
        const QSize size = source.covered.size();
        const auto layout = layoutFor(source.depth, size);
        if (!layout) {
            return std::nullopt;
        }
        const auto [bitsPerPixel, stride] = *layout;
        std::unique_ptr<SharedSegment> segment = segments->take(size_t(stride) * size_t(size.height()));
        if (!segment) {
            // The server cannot reach our memory (another machine, a sandbox): stop trying.
            std::lock_guard lock(sharedMutex);
            sharedMemory = false;
            return std::nullopt;
        }
        const QRect& rect = source.covered;
        xcb_generic_error_t* error = nullptr;
        auto reply = x11::adopt(xcb_shm_get_image_reply(
            conn,
            xcb_shm_get_image(conn, source.pixmap, static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                              static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment->seg(), 0),
            &error));
        std::free(error);
        if (!reply || reply->depth != source.depth || qsizetype(reply->size) < stride * size.height()) {
            segments->give(std::move(segment));
            return std::nullopt;
        }
        if (bitsPerPixel != 32) {
            QImage image = copyImage(segment->data(), bitsPerPixel, stride, size);
            segments->give(std::move(segment));
            return image;
        }
        // 32-bit pixels are made opaque where they lie and the image is drawn from the segment.
        uint8_t* data = segment->data();
        const bool msbFirst = serverIsMsbFirst();
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + stride * y);
            for (int x = 0; x < size.width(); ++x) {
                row[x] = (msbFirst ? __builtin_bswap32(row[x]) : row[x]) | 0xff000000u;
            }
        }
        auto* lease = new SegmentLease{segments, std::move(segment)};
        return QImage(data, size.width(), size.height(), stride, QImage::Format_RGB32, &SegmentLease::end, lease);
    }

    xcb_get_image_cookie_t requestImage(xcb_pixmap_t pixmap, const QRect& rect) const
    {
        return xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<int16_t>(rect.x()),
                             static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                             static_cast<uint16_t>(rect.height()), ~0u);
    }

    x11::Reply<xcb_get_image_reply_t> imageReply(xcb_get_image_cookie_t cookie) const
    {
        xcb_generic_error_t* error = nullptr;
        auto reply = x11::adopt(xcb_get_image_reply(conn, cookie, &error));
        std::free(error);
        return reply;
    }
};

RootWindowPicture::RootWindowPicture(Transfer transfer) : impl_(std::make_unique<Impl>())
{
    impl_->conn = x11::connection();
    impl_->root = x11::rootWindow();
    if (!impl_->conn || impl_->root == XCB_WINDOW_NONE) {
        impl_->conn = nullptr;
        return;
    }
    for (int i = 0; i < 2; ++i) {
        impl_->properties[i] = x11::internAtom(impl_->conn, kRootPixmapProperties[i]);
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(impl_->conn, &xcb_shm_id);
    impl_->sharedMemory = transfer == Transfer::sharedMemoryWhereOffered && shm != nullptr && shm->present;
    impl_->segments = std::make_shared<SegmentPool>(impl_->conn);
}

bool RootWindowPicture::usesSharedMemory() const
{
    std::lock_guard lock(impl_->sharedMutex);
    return impl_->sharedMemory;
}

RootWindowPicture::~RootWindowPicture() = default;

QString RootWindowPicture::identity(const QRect& area) const
{
    const Impl::Source source = impl_->source(area);
    if (source.pixmap == XCB_PIXMAP_NONE) {
        return {};
    }
    // A setter may draw a new picture into the pixmap it published before, so the id alone does
    // not tell pictures apart: three rows and one column of the area are sampled as well.
    const QRect& rect = source.covered;
    std::vector<xcb_get_image_cookie_t> cookies;
    for (const int eighths : {2, 4, 6}) {
        cookies.push_back(impl_->requestImage(source.pixmap, QRect(rect.x(), rect.y() + rect.height() * eighths / 8,
                                                                   rect.width(), 1)));
    }
    cookies.push_back(impl_->requestImage(source.pixmap, QRect(rect.x() + rect.width() / 2, rect.y(), 1, rect.height())));
    size_t fingerprint = 0;
    bool complete = true;
    for (const xcb_get_image_cookie_t cookie : cookies) {
        auto reply = impl_->imageReply(cookie);
        if (!reply) {
            complete = false;
            continue;
        }
        const QByteArrayView bytes(reinterpret_cast<const char*>(xcb_get_image_data(reply.get())),
                                   xcb_get_image_data_length(reply.get()));
        fingerprint = qHash(bytes, fingerprint);
    }
    if (!complete) {
        return {};
    }
    return QStringLiteral("x11-root:%1:%2,%3,%4x%5:%6")
        .arg(source.pixmap)
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(quint64(fingerprint), 16, 16, QLatin1Char('0'));
}

QImage RootWindowPicture::capture(const QRect& area) const
{
    const Impl::Source source = impl_->source(area);
    if (source.pixmap == XCB_PIXMAP_NONE) {
        return {};
    }
    if (std::optional<QImage> shared = impl_->captureShared(source)) {
        return *shared;
    }
    auto reply = impl_->imageReply(impl_->requestImage(source.pixmap, source.covered));
    if (!reply) {
        return {};
    }
    return impl_->toImage(std::move(reply), source.covered.size());
}

} // namespace ambrix::platform
