// The desktop picture read from a real X server (run under Xvfb with a 3840 × 2160 screen, as
// scripts/bench does): a picture setter publishes a root pixmap as large as the screen, and each
// round changes it, so that every refresh reads the whole picture again. End to end: the identity,
// the capture from the server and the wallpaper processing of the launcher's background.
#include "launcher/BackgroundViewController.h"

#include "app/AppState.h"
#include "platform/ui/DesktopPicture.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace ambrix;

namespace {

// Another client that draws the desktop picture and publishes it on the root window.
class PictureSetter {
public:
    PictureSetter() : conn_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        size_ = QSize(screen_->width_in_pixels, screen_->height_in_pixels);
        pixmap_ = xcb_generate_id(conn_);
        xcb_create_pixmap(conn_, screen_->root_depth, pixmap_, screen_->root, static_cast<uint16_t>(size_.width()),
                          static_cast<uint16_t>(size_.height()));
        gc_ = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc_, pixmap_, 0, nullptr);
        // Bands of colour, so that the picture is not one flat fill.
        for (int band = 0; band < 64; ++band) {
            fill(QRect(0, size_.height() * band / 64, size_.width(), size_.height() / 64 + 1),
                 0x102060u + 0x030201u * static_cast<quint32>(band));
        }
        const xcb_atom_t property = atom("_XROOTPMAP_ID");
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, screen_->root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap_);
        sync();
    }
    ~PictureSetter()
    {
        xcb_delete_property(conn_, screen_->root, atom("_XROOTPMAP_ID"));
        xcb_free_gc(conn_, gc_);
        xcb_free_pixmap(conn_, pixmap_);
        sync();
        xcb_disconnect(conn_);
    }

    QSize size() const { return size_; }

    // Draws a new picture into the same pixmap (as setters do), crossing every row the identity samples.
    void change(quint32 serial)
    {
        fill(QRect(size_.width() / 2 - 8, 0, 16, size_.height()), 0x406080u + serial * 0x010101u % 0x3f3f3fu);
        fill(QRect(0, 0, size_.width(), size_.height() / 16), 0x802040u + serial);
        sync();
    }

private:
    void fill(const QRect& rect, quint32 colour)
    {
        const uint32_t values[] = {colour};
        xcb_change_gc(conn_, gc_, XCB_GC_FOREGROUND, values);
        const xcb_rectangle_t r{static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                                static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height())};
        xcb_poly_fill_rectangle(conn_, pixmap_, gc_, 1, &r);
    }
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }
    void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    xcb_connection_t* conn_;
    xcb_screen_t* screen_;
    QSize size_;
    xcb_pixmap_t pixmap_ = 0;
    xcb_gcontext_t gc_ = 0;
};

bool onX11(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return false;
    }
    return true;
}

platform::RootWindowPicture::Transfer transferOf(std::int64_t arg)
{
    return arg != 0 ? platform::RootWindowPicture::Transfer::sharedMemoryWhereOffered
                    : platform::RootWindowPicture::Transfer::socketOnly;
}

// The capture alone: the whole root picture from the server into an image, through the socket (0)
// or shared memory (1).
void BM_RootWindowPictureCapture(benchmark::State& state)
{
    if (!onX11(state)) {
        return;
    }
    PictureSetter setter;
    const platform::RootWindowPicture picture(transferOf(state.range(0)));
    const QRect area(QPoint(0, 0), setter.size());
    for (auto _ : state) {
        const QImage image = picture.capture(area);
        if (image.size() != area.size()) {
            state.SkipWithError("the capture failed");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("%1x%2 %3")
                       .arg(area.width())
                       .arg(area.height())
                       .arg(picture.usesSharedMemory() ? "shm" : "socket")
                       .toStdString());
}
BENCHMARK(BM_RootWindowPictureCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A changed desktop picture, end to end through the launcher's background: blurred (1) or sharp
// (0), through the socket (0) or shared memory (1).
void BM_BackgroundRefreshChangedRootPicture(benchmark::State& state)
{
    if (!onX11(state)) {
        return;
    }
    const bool blur = state.range(0) != 0;
    PictureSetter setter;
    AppState::shared().setBackgroundType(BackgroundType::wallpaper);
    AppState::shared().setIsBlurWallpaper(blur);
    auto view = std::make_unique<BackgroundViewController>();
    auto picture = std::make_shared<platform::RootWindowPicture>(transferOf(state.range(1)));
    view->setDesktopPicture(picture);
    const QSize size = setter.size();
    view->setScreenProvider([size] { return BackgroundViewController::ScreenTarget{QRect(QPoint(0, 0), size), 1.0}; });
    view->refreshBackground(true);
    quint32 serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setter.change(++serial);
        state.ResumeTiming();
        view->refreshBackground(true);
    }
    state.SetLabel(QStringLiteral("%1x%2 %3 %4")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(blur ? "blur" : "sharp")
                       .arg(picture->usesSharedMemory() ? "shm" : "socket")
                       .toStdString());
}
BENCHMARK(BM_BackgroundRefreshChangedRootPicture)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
