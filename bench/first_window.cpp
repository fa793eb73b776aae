// Times a program's start to its first window on the screen and, optionally, to the first drawn
// item in a rectangle of the screen:
//   first_window [--min-size WxH] [--timeout S] [--tile X,Y,W,H (--detail D [--share F] | --settle S)]
//                [--grab FILE] -- program [arguments]
// Watches the X root window for windows being mapped, starts the program, and prints the
// milliseconds from just before the start to the map of the first window of at least the given
// size (default 300x200, so helper windows of a pixel or two do not count). Then it ends the
// program (SIGTERM, SIGKILL after 10 s) and waits for it, so the next run starts clean.
//
// With --tile it also reads the rectangle back from the X server (GetImage of the root window)
// every 2 ms from the map on, and measures its fine detail: the sum of the colour differences of
// neighbouring pixels. An icon and a line of text have much of it; an empty window, a plain
// colour or a blurred picture almost none (run the server with a black root, -br, so the root's
// pattern does not count before the first paint). The item counts as drawn once the rectangle
// holds at least the share F (default 0.25) of the detail D it has once settled, so a program
// that fades its content in counts from the frame where the item can be seen, not from the end
// of its fade. Prints "<window ms> <drawn ms>".
// With --settle S it waits S seconds after the map instead and prints "<window ms> <detail>":
// the settled detail to pass as --detail to the timed runs.
// --grab FILE writes the whole screen as a binary PPM at the moment the item counts as drawn (or
// at the settle), to see what the first picture showed.
// Exit status 0 on success, 1 when the program ended or the time ran out first, 2 on misuse.
// Built by bench/cold-start and, without running, by scripts/test; needs libxcb.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

bool exited(pid_t pid, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!exited(pid, 10000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

using Reply = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;

Reply readImage(xcb_connection_t* connection, xcb_window_t root, const Rect& rect)
{
    return Reply(xcb_get_image_reply(connection,
                                     xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(rect.x),
                                                   int16_t(rect.y), uint16_t(rect.width), uint16_t(rect.height),
                                                   ~0u),
                                     nullptr),
                 &std::free);
}

// The pixels of a 24- or 32-bit image as 4 bytes each (blue, green, red, unused).
const uint8_t* pixels(const xcb_get_image_reply_t* image, const Rect& rect)
{
    if (!image || xcb_get_image_data_length(image) < rect.width * rect.height * 4) {
        return nullptr;
    }
    return xcb_get_image_data(image);
}

// The sum of the colour differences between each pixel and its right and lower neighbours.
std::optional<double> detail(xcb_connection_t* connection, xcb_window_t root, const Rect& rect)
{
    const Reply image = readImage(connection, root, rect);
    const uint8_t* data = pixels(image.get(), rect);
    if (!data) {
        return std::nullopt;
    }
    const int stride = rect.width * 4;
    double sum = 0;
    for (int y = 0; y + 1 < rect.height; ++y) {
        const uint8_t* row = data + y * stride;
        for (int x = 0; x + 1 < rect.width; ++x) {
            const uint8_t* p = row + x * 4;
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(int(p[c]) - int(p[c + 4])) + std::abs(int(p[c]) - int(p[c + stride]));
            }
        }
    }
    return sum;
}

bool grabScreen(xcb_connection_t* connection, xcb_window_t root, const Rect& screen, const char* path)
{
    const Reply image = readImage(connection, root, screen);
    const uint8_t* data = pixels(image.get(), screen);
    std::FILE* file = data ? std::fopen(path, "wb") : nullptr;
    if (!file) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", screen.width, screen.height);
    for (int i = 0; i < screen.width * screen.height; ++i) {
        const uint8_t rgb[3] = {data[i * 4 + 2], data[i * 4 + 1], data[i * 4]};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    int minWidth = 300;
    int minHeight = 200;
    int timeoutSeconds = 30;
    std::optional<Rect> tile;
    double settledDetail = 0;
    double share = 0.25;
    double settleSeconds = 0;
    const char* grabPath = nullptr;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
        const bool hasValue = first + 1 < argc;
        if (std::strcmp(argv[first], "--min-size") == 0 && hasValue) {
            if (std::sscanf(argv[++first], "%dx%d", &minWidth, &minHeight) != 2) {
                return 2;
            }
        } else if (std::strcmp(argv[first], "--timeout") == 0 && hasValue) {
            timeoutSeconds = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--tile") == 0 && hasValue) {
            Rect rect;
            if (std::sscanf(argv[++first], "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) != 4
                || rect.width < 2 || rect.height < 2) {
                return 2;
            }
            tile = rect;
        } else if (std::strcmp(argv[first], "--detail") == 0 && hasValue) {
            settledDetail = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--share") == 0 && hasValue) {
            share = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--settle") == 0 && hasValue) {
            settleSeconds = std::atof(argv[++first]);
        } else if (std::strcmp(argv[first], "--grab") == 0 && hasValue) {
            grabPath = argv[++first];
        } else {
            break;
        }
    }
    if (first >= argc || (tile && settledDetail <= 0 && settleSeconds <= 0)) {
        std::fprintf(stderr, "usage: first_window [--min-size WxH] [--timeout S] [--tile X,Y,W,H (--detail D "
                             "[--share F] | --settle S)] [--grab FILE] -- program [arguments]\n");
        return 2;
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "first_window: no X display\n");
        return 2;
    }
    const xcb_screen_t* screenInfo = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t root = screenInfo->root;
    const Rect screen{0, 0, screenInfo->width_in_pixels, screenInfo->height_in_pixels};
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));

    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[first], argv + first);
        std::perror("first_window: exec");
        _exit(127);
    }
    if (pid < 0) {
        std::perror("first_window: fork");
        return 2;
    }

    const auto finish = [&](int status) {
        stop(pid);
        xcb_disconnect(connection);
        return status;
    };
    const int fd = xcb_get_file_descriptor(connection);
    const double deadline = start + timeoutSeconds * 1000.0;
    std::optional<double> mapped;
    while (now() < deadline) {
        while (!mapped) {
            xcb_generic_event_t* raw = xcb_poll_for_event(connection);
            if (!raw) {
                break;
            }
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            const double at = now();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), nullptr), &std::free);
            if (geometry && geometry->width >= minWidth && geometry->height >= minHeight) {
                mapped = at;
                if (!tile) {
                    std::printf("%.1f\n", *mapped - start);
                    std::fflush(stdout);
                    return finish(0);
                }
            }
        }
        if (mapped && settleSeconds > 0) {
            const double wait = *mapped + settleSeconds * 1000.0 - now();
            if (wait > 0) {
                usleep(useconds_t(wait * 1000.0));
            }
            const std::optional<double> settled = detail(connection, root, *tile);
            if (!settled || (grabPath && !grabScreen(connection, root, screen, grabPath))) {
                std::fprintf(stderr, "first_window: the screen could not be read\n");
                return finish(1);
            }
            std::printf("%.1f %.0f\n", *mapped - start, *settled);
            std::fflush(stdout);
            return finish(0);
        }
        if (mapped) {
            const std::optional<double> seen = detail(connection, root, *tile);
            const double at = now();
            if (!seen) {
                std::fprintf(stderr, "first_window: the screen could not be read\n");
                return finish(1);
            }
            if (*seen >= share * settledDetail) {
                std::printf("%.1f %.1f\n", *mapped - start, at - start);
                std::fflush(stdout);
                if (grabPath && !grabScreen(connection, root, screen, grabPath)) {
                    std::fprintf(stderr, "first_window: the screen could not be grabbed\n");
                }
                return finish(0);
            }
        }
        if (xcb_connection_has_error(connection)) {
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "first_window: %s ended before it was seen\n", argv[first]);
            xcb_disconnect(connection);
            return 1;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, mapped ? 2 : 20);
    }
    std::fprintf(stderr, "first_window: %s from %s in time\n", mapped ? "no drawn item" : "no window",
                 argv[first]);
    return finish(1);
}
