#include "platform/ui/DesktopPicture.h"

#include "platform/ui/X11Support_p.h"

#include <QHash>

#include <cstring>
#include <utility>
#include <vector>

namespace ambrix::platform {

namespace {

// The properties in which picture setters publish the root window's background pixmap, the first
// the one every setter writes.
constexpr const char* kRootPixmapProperties[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};

} // namespace

struct RootWindowPicture::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t properties[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};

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

    // The reply's pixels as an image. 32-bit pixels in the client's byte order are used where they
    // lie, without a copy: the image owns the reply and frees it.
    QImage toImage(x11::Reply<xcb_get_image_reply_t> reply, const QSize& size) const
    {
        const auto [bitsPerPixel, pad] = pixmapFormat(reply->depth);
        if (pad <= 0 || (bitsPerPixel != 32 && bitsPerPixel != 16)
            || (bitsPerPixel == 16 && reply->depth != 16) || (bitsPerPixel == 32 && reply->depth < 24)) {
            return {};
        }
        const qsizetype stride = ((qsizetype(size.width()) * bitsPerPixel + pad - 1) / pad) * pad / 8;
        if (qsizetype(xcb_get_image_data_length(reply.get())) < stride * size.height()) {
            return {};
        }
        uint8_t* data = xcb_get_image_data(reply.get());
        const bool msbFirst = xcb_get_setup(conn)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        if (bitsPerPixel == 32) {
            for (int y = 0; y < size.height(); ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + stride * y);
                for (int x = 0; x < size.width(); ++x) {
                    // The top byte is padding (or the alpha of a 32-bit visual); an opaque
                    // picture carries 0xff there.
                    row[x] = (msbFirst ? __builtin_bswap32(row[x]) : row[x]) | 0xff000000u;
                }
            }
            xcb_get_image_reply_t* owned = reply.release();
            return QImage(data, size.width(), size.height(), stride, QImage::Format_RGB32,
                          [](void* info) { std::free(info); }, owned);
        }
        QImage image(size, QImage::Format_RGB16);
        if (image.isNull()) {
            return {};
        }
        for (int y = 0; y < size.height(); ++y) {
            const uint8_t* row = data + stride * y;
            auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                uint16_t pixel;
                std::memcpy(&pixel, row + 2 * x, 2);
                out[x] = msbFirst ? __builtin_bswap16(pixel) : pixel;
            }
        }
        return image;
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

RootWindowPicture::RootWindowPicture() : impl_(std::make_unique<Impl>())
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
    auto reply = impl_->imageReply(impl_->requestImage(source.pixmap, source.covered));
    if (!reply) {
        return {};
    }
    return impl_->toImage(std::move(reply), source.covered.size());
}

} // namespace ambrix::platform
