// Times a program's start to its first window on the screen:
//   first_window [--min-size WxH] [--timeout S] -- program [arguments]
// Watches the X root window for windows being mapped, starts the program, and prints the
// milliseconds from just before the start to the map of the first window of at least the given
// size (default 300x200, so helper windows of a pixel or two do not count). Then it ends the
// program (SIGTERM, SIGKILL after 10 s) and waits for it, so the next run starts clean.
// Exit status 0 on a window, 1 when the program ended or the time ran out first, 2 on misuse.
// Built by bench/cold-start; needs libxcb.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace

int main(int argc, char** argv)
{
    int minWidth = 300;
    int minHeight = 200;
    int timeoutSeconds = 30;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        }
        if (std::strcmp(argv[first], "--min-size") == 0 && first + 1 < argc) {
            if (std::sscanf(argv[++first], "%dx%d", &minWidth, &minHeight) != 2) {
                return 2;
            }
        } else if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) {
            timeoutSeconds = std::atoi(argv[++first]);
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: first_window [--min-size WxH] [--timeout S] -- program [arguments]\n");
        return 2;
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "first_window: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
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

    const int fd = xcb_get_file_descriptor(connection);
    const double deadline = start + timeoutSeconds * 1000.0;
    while (now() < deadline) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            const double mapped = now();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), nullptr), &std::free);
            if (geometry && geometry->width >= minWidth && geometry->height >= minHeight) {
                std::printf("%.1f\n", mapped - start);
                std::fflush(stdout);
                stop(pid);
                xcb_disconnect(connection);
                return 0;
            }
        }
        if (xcb_connection_has_error(connection)) {
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "first_window: %s ended without a window\n", argv[first]);
            xcb_disconnect(connection);
            return 1;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 20);
    }
    std::fprintf(stderr, "first_window: no window of %dx%d from %s\n", minWidth, minHeight, argv[first]);
    stop(pid);
    xcb_disconnect(connection);
    return 1;
}
