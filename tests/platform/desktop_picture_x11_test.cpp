// Runs on a bare X server (Xvfb): the test plays the picture setter, drawing into a pixmap of its
// own connection and publishing it on the root window the way setters do.
#include "platform/ui/DesktopPicture.h"
#include "support/XcbClient.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace ambrix::platform;

namespace {

// Publishes pictures on the root window; what it published goes with it.
class PictureSetter : public ambrix::test::XcbClient {
public:
    QSize rootSize() const { return {screen()->width_in_pixels, screen()->height_in_pixels}; }
    xcb_pixmap_t makePixmap(const QSize& size, quint32 colour) { return createPixmap(size, colour); }
    void publish(const char* property, xcb_pixmap_t pixmap) { setProperty(root(), property, XCB_ATOM_PIXMAP, {pixmap}); }
    void unpublish(const char* property) { deleteProperty(root(), property); }
};

class DesktopPictureX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    PictureSetter setter;
    RootWindowPicture picture;
};

TEST_F(DesktopPictureX11Test, CapturesThePublishedPixmapInsideTheAreaEitherWay)
{
    const QSize root = setter.rootSize();
    const xcb_pixmap_t pixmap = setter.makePixmap(root, 0x203080);
    setter.fill(pixmap, QRect(100, 50, 10, 10), 0xff8000);
    setter.fill(pixmap, QRect(root.width() - 7, root.height() - 3, 7, 3), 0x00c0ff);
    setter.publish("_XROOTPMAP_ID", pixmap);

    // Xvfb offers shared memory, so both ways are taken here.
    const RootWindowPicture socketOnly(RootWindowPicture::Transfer::socketOnly);
    EXPECT_TRUE(picture.usesSharedMemory());
    EXPECT_FALSE(socketOnly.usesSharedMemory());
    QList<QImage> wholes;
    for (const RootWindowPicture* way : std::initializer_list<const RootWindowPicture*>{&picture, &socketOnly}) {
        SCOPED_TRACE(way == &picture ? "shared memory" : "socket");
        // A screen's part of the desktop, with its origin where the area starts; then the whole,
        // larger than the part (the shared segment grows), then the part again.
        for (int round = 0; round < 2; ++round) {
            const QImage part = way->capture(QRect(100, 50, 40, 30));
            ASSERT_EQ(part.size(), QSize(40, 30));
            EXPECT_EQ(part.pixel(0, 0), 0xffff8000u);
            EXPECT_EQ(part.pixel(20, 20), 0xff203080u);
            if (round == 0) {
                const QImage whole = way->capture(QRect(QPoint(0, 0), root));
                ASSERT_EQ(whole.size(), root);
                EXPECT_EQ(whole.format(), QImage::Format_RGB32);
                EXPECT_EQ(whole.pixel(0, 0), 0xff203080u);
                EXPECT_EQ(whole.pixel(105, 55), 0xffff8000u);
                EXPECT_EQ(whole.pixel(root.width() - 1, root.height() - 1), 0xff00c0ffu);
                wholes.append(whole);
            }
        }
        EXPECT_FALSE(way->identity(QRect(QPoint(0, 0), root)).isEmpty());
    }
    ASSERT_EQ(wholes.size(), 2);
    EXPECT_TRUE(wholes[0] == wholes[1]) << "both ways read the same pixels";
    EXPECT_TRUE(picture.usesSharedMemory()) << "the server attached the segment";
}

TEST_F(DesktopPictureX11Test, IdentityFollowsANewPictureDrawnIntoTheSamePixmap)
{
    const QSize root = setter.rootSize();
    const QRect area(QPoint(0, 0), root);
    const xcb_pixmap_t pixmap = setter.makePixmap(root, 0x101010);
    setter.publish("_XROOTPMAP_ID", pixmap);
    const QString first = picture.identity(area);
    EXPECT_EQ(picture.identity(area), first);

    setter.fill(pixmap, QRect(0, 0, root.width(), root.height()), 0x406020);
    const QString second = picture.identity(area);
    EXPECT_NE(second, first);

    const xcb_pixmap_t other = setter.makePixmap(root, 0x406020);
    setter.publish("_XROOTPMAP_ID", other);
    EXPECT_NE(picture.identity(area), second);
}

TEST_F(DesktopPictureX11Test, NoPictureWithoutAUsablePixmap)
{
    const QSize root = setter.rootSize();
    const QRect area(QPoint(0, 0), root);
    setter.unpublish("_XROOTPMAP_ID");
    setter.unpublish("ESETROOT_PMAP_ID");
    EXPECT_TRUE(picture.identity(area).isEmpty());
    EXPECT_TRUE(picture.capture(area).isNull());

    // Some setters publish only the older property.
    const xcb_pixmap_t pixmap = setter.makePixmap(QSize(300, 200), 0x00ff00);
    setter.publish("ESETROOT_PMAP_ID", pixmap);
    const QImage small = picture.capture(area);
    // A pixmap smaller than the area gives the part it covers.
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_EQ(small.pixel(10, 10), 0xff00ff00u);
    // An area outside the pixmap, or a pixmap id that names nothing (its setter has gone).
    EXPECT_TRUE(picture.capture(QRect(400, 400, 50, 50)).isNull());
    setter.publish("_XROOTPMAP_ID", 0x3fffff0);
    setter.unpublish("ESETROOT_PMAP_ID");
    EXPECT_TRUE(picture.identity(area).isEmpty());
    EXPECT_TRUE(picture.capture(area).isNull());
}

} // namespace
