// Types into a running program as a person would and times, for each key, the wait until the
// grid on screen has settled:
//   search_typing --pid PID --rect X,Y,W,H [--quiet MS] [--timeout S] [--turns FILE] -- STEP...
// A STEP is a key (a letter or digit, or BackSpace) or "term": SIGTERM to the program once the
// debounce of the key before it has run out and its work has begun, timed to the end of the
// process.
// Each key goes in through the XTEST extension (real X input: the server's own key press and
// release, to the window with the focus). The X server reports every drawing on the screen
// (the DAMAGE extension, on the root window); after a drawing that touches the rectangle, the
// rectangle is read back (every eighth row, which crosses every tile's icon and title), at most
// every 2 ms, and the key's time ends at the last change of the rectangle. Nothing is read while
// nothing is drawn, so the readings do not keep the program's own requests (a paint, a
// pointer query) waiting at the server while it works. The key counts as settled once nothing in
// the rectangle has changed for the quiet time (default 1,000 ms) and the program's main thread
// is idle. Beside that the main thread's processor time is read (/proc/PID/task/PID/schedstat) at
// every reading of the screen: the longest stretch in which it ran for most of the time that
// passed. That bounds from above the longest the main thread kept input and paints waiting: a
// run of short turns back to back (pages built a page a turn) counts as one stretch, though
// input is served between them.
// With --turns, FILE is the log of bench/turn_probe.cpp loaded into the program: the longest wait
// of a call posted to its main thread during the key is read from it (the longest turn).
// Prints one line per key: "<key> <ms to the last change> <longest busy ms> <changes seen> <ms to
// the first change> <longest turn ms, or -1 without --turns>"; for "term": "term <ms to the end
// of the process> 0 0 0 0".
// With SEARCH_TYPING_TRACE set, every change seen is also written to standard error with its time.
// Exit status 0 on success, 1 when the program ended, nothing changed or the time ran out, 2 on
// misuse. Built by bench/search-typing and, without running, by scripts/test; needs libxcb.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The XTEST extension's FakeInput request and the DAMAGE extension's requests, sent as the
// library's generated code would: this machine has neither's xcb headers, and each request is
// one fixed record.
xcb_extension_t xtestExtension = {"XTEST", 0};
xcb_extension_t damageExtension = {"DAMAGE", 0};

struct DamageQueryVersionRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t majorVersion;
    uint32_t minorVersion;
};
static_assert(sizeof(DamageQueryVersionRequest) == 12);

struct DamageCreateRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t damage;
    uint32_t drawable;
    uint8_t level;
    uint8_t pad[3];
};
static_assert(sizeof(DamageCreateRequest) == 16);

// DamageNotify: the area drawn, in the drawable's coordinates.
struct DamageNotifyEvent {
    uint8_t responseType;
    uint8_t level;
    uint16_t sequence;
    uint32_t drawable;
    uint32_t damage;
    uint32_t timestamp;
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
    int16_t geometryX;
    int16_t geometryY;
    uint16_t geometryWidth;
    uint16_t geometryHeight;
};
static_assert(sizeof(DamageNotifyEvent) == 32);

template <typename Request>
unsigned sendRequest(xcb_connection_t* connection, const Request& request, uint8_t opcode, bool hasReply)
{
    const xcb_protocol_request_t info = {2, &damageExtension, opcode, uint8_t(hasReply ? 0 : 1)};
    Request out = request;
    iovec parts[4];
    parts[2].iov_base = &out;
    parts[2].iov_len = sizeof(out);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    return xcb_send_request(connection, hasReply ? XCB_REQUEST_CHECKED : 0, parts + 2, &info);
}

struct FakeInputRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t rootX;
    int16_t rootY;
    uint8_t pad2[7];
    uint8_t deviceid;
};
static_assert(sizeof(FakeInputRequest) == 36);

void fakeInput(xcb_connection_t* connection, uint8_t type, uint8_t detail)
{
    static const xcb_protocol_request_t request = {2, &xtestExtension, 2 /* FakeInput */, 1};
    FakeInputRequest out{};
    out.type = type;
    out.detail = detail;
    out.time = XCB_CURRENT_TIME;
    out.root = XCB_NONE;
    iovec parts[4];
    parts[2].iov_base = &out;
    parts[2].iov_len = sizeof(out);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_send_request(connection, 0, parts + 2, &request);
}

class Session {
public:
    Session(xcb_connection_t* connection, const Rect& rect) : connection_(connection), rect_(rect)
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        readKeyboard();
    }

    // Asks the server to report every drawing on the screen; false without the DAMAGE extension.
    bool watchDrawing()
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &damageExtension);
        if (!extension || !extension->present) {
            return false;
        }
        damageEvent_ = extension->first_event;
        DamageQueryVersionRequest version{};
        version.majorVersion = 1;
        version.minorVersion = 1;
        const unsigned sequence = sendRequest(connection_, version, 0, true);
        xcb_generic_error_t* error = nullptr;
        std::free(xcb_wait_for_reply(connection_, sequence, &error));
        if (error) {
            std::free(error);
            return false;
        }
        DamageCreateRequest create{};
        create.damage = xcb_generate_id(connection_);
        create.drawable = root_;
        create.level = 0; // every rectangle drawn, as it is drawn
        sendRequest(connection_, create, 1, false);
        xcb_flush(connection_);
        return true;
    }

    // Waits up to `milliseconds` for drawings; true when one touched the rectangle since the
    // last call.
    bool takeDrawing(int milliseconds)
    {
        bool drawn = drainDrawings();
        if (!drawn && milliseconds > 0) {
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&descriptor, 1, milliseconds);
            drawn = drainDrawings();
        }
        return drawn;
    }

    bool hasXTest() const
    {
        const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection_, &xtestExtension);
        return reply && reply->present;
    }

    uint8_t keycode(const std::string& name) const
    {
        uint32_t keysym = 0;
        if (name == "BackSpace") {
            keysym = 0xff08;
        } else if (name.size() == 1) {
            keysym = static_cast<unsigned char>(name[0]);
        }
        for (size_t i = 0; keysym != 0 && i < keysyms_.size(); ++i) {
            if (keysyms_[i] == keysym) {
                return static_cast<uint8_t>(minKeycode_ + i / perKeycode_);
            }
        }
        return 0;
    }

    void press(uint8_t code)
    {
        fakeInput(connection_, XCB_KEY_PRESS, code);
        fakeInput(connection_, XCB_KEY_RELEASE, code);
        xcb_flush(connection_);
    }

    // A digest of every eighth row of the rectangle.
    uint64_t digest()
    {
        std::vector<xcb_get_image_cookie_t> cookies;
        for (int y = rect_.y; y < rect_.y + rect_.height; y += 8) {
            cookies.push_back(xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(rect_.x), int16_t(y),
                                            uint16_t(rect_.width), 1, ~0u));
        }
        uint64_t hash = 1469598103934665603ull;
        for (xcb_get_image_cookie_t cookie : cookies) {
            std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
                xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
            if (!reply) {
                continue;
            }
            const uint8_t* data = xcb_get_image_data(reply.get());
            const int length = xcb_get_image_data_length(reply.get());
            for (int i = 0; i < length; i += 4) {
                hash = (hash ^ (data[i] | data[i + 1] << 8 | data[i + 2] << 16)) * 1099511628211ull;
            }
        }
        return hash;
    }

    // Reads how long the program's main thread has run on a processor so far, and keeps the
    // longest stretch in which it ran for most of the time that passed (busy, not waiting for
    // input or the display).
    void sampleMainThread(double t)
    {
        std::ifstream file(schedstat_);
        double ranNanoseconds = 0;
        if (!(file >> ranNanoseconds)) {
            return;
        }
        const double ran = ranNanoseconds / 1e6;
        if (sampledAt_ > 0 && t > sampledAt_) {
            const bool busy = (ran - ran_) >= 0.7 * (t - sampledAt_);
            if (busy) {
                if (busySince_ == 0) {
                    busySince_ = sampledAt_;
                }
                longestBusy_ = std::max(longestBusy_, t - busySince_);
            } else {
                busySince_ = 0;
            }
        }
        sampledAt_ = t;
        ran_ = ran;
    }

    void watchMainThread(pid_t pid)
    {
        schedstat_ = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
    }
    void resetBusy() { longestBusy_ = 0; }
    double longestBusy() const { return longestBusy_; }
    bool isBusy() const { return busySince_ != 0; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

private:
    bool drainDrawings()
    {
        bool drawn = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == damageEvent_) {
                const auto* damage = reinterpret_cast<const DamageNotifyEvent*>(event);
                drawn = drawn || (damage->x < rect_.x + rect_.width && damage->x + damage->width > rect_.x &&
                                  damage->y < rect_.y + rect_.height && damage->y + damage->height > rect_.y);
            }
            std::free(event);
        }
        return drawn;
    }

    void readKeyboard()
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, minKeycode_, uint8_t(count)),
                                           nullptr),
            &std::free);
        if (!reply) {
            return;
        }
        perKeycode_ = std::max<int>(reply->keysyms_per_keycode, 1);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
        // Only the first column (no modifier) is wanted: blank the others.
        for (size_t i = 0; i < keysyms_.size(); ++i) {
            if (i % perKeycode_ != 0) {
                keysyms_[i] = 0;
            }
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    Rect rect_;
    uint8_t minKeycode_ = 8;
    int perKeycode_ = 1;
    std::vector<xcb_keysym_t> keysyms_;
    uint8_t damageEvent_ = 0;
    std::string schedstat_;
    double sampledAt_ = 0;
    double ran_ = 0;
    double busySince_ = 0;
    double longestBusy_ = 0;
};

bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The state follows the command's closing parenthesis; a zombie has ended.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The longest wait of the probe's calls posted from `from` to `to` (-1 without a log).
double longestTurn(const std::string& path, double from, double to)
{
    if (path.empty()) {
        return -1;
    }
    std::ifstream log(path);
    double longest = 0;
    double postedAt = 0;
    double waited = 0;
    while (log >> postedAt >> waited) {
        if (postedAt + waited >= from && postedAt <= to) {
            longest = std::max(longest, waited);
        }
    }
    return longest;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: search_typing --pid PID --rect X,Y,W,H [--quiet MS] [--timeout S] [--turns FILE] -- STEP...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Rect rect;
    pid_t pid = 0;
    double quiet = 1000;
    double timeout = 120000;
    std::string turns;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        if (arg == "--rect") {
            if (std::sscanf(value, "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) != 4) {
                return usage();
            }
        } else if (arg == "--pid") {
            pid = pid_t(std::atoi(value));
        } else if (arg == "--quiet") {
            quiet = std::atof(value);
        } else if (arg == "--timeout") {
            timeout = std::atof(value) * 1000;
        } else if (arg == "--turns") {
            turns = value;
        } else {
            return usage();
        }
    }
    if (pid <= 0 || rect.width <= 0 || rect.height <= 0 || i >= argc) {
        return usage();
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "search_typing: no X display\n");
        return 1;
    }
    Session session(connection, rect);
    session.watchMainThread(pid);
    if (!session.hasXTest()) {
        std::fprintf(stderr, "search_typing: the X server has no XTEST extension\n");
        return 1;
    }
    if (!session.watchDrawing()) {
        std::fprintf(stderr, "search_typing: the X server has no DAMAGE extension\n");
        return 1;
    }

    for (; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "term") {
            const double start = now();
            kill(pid, SIGTERM);
            while (alive(pid)) {
                if (now() - start > timeout) {
                    std::fprintf(stderr, "search_typing: the program did not end\n");
                    return 1;
                }
                usleep(1000);
            }
            std::printf("term %.1f 0 0 0 0\n", now() - start);
            std::fflush(stdout);
            return 0;
        }
        const uint8_t code = session.keycode(step);
        if (code == 0) {
            std::fprintf(stderr, "search_typing: no key for %s\n", step.c_str());
            return 2;
        }
        const bool termNext = i + 1 < argc && std::string(argv[i + 1]) == "term";
        session.takeDrawing(0);
        uint64_t shown = session.digest();
        session.resetBusy();
        const double start = now();
        session.press(code);
        double firstChange = 0;
        double lastChange = 0;
        double lastRead = 0;
        bool drawn = false;
        int changes = 0;
        for (;;) {
            const double t = now();
            session.sampleMainThread(t);
            if (session.broken() || !alive(pid)) {
                std::fprintf(stderr, "search_typing: the program ended\n");
                return 1;
            }
            // The quit comes once the debounce has run out and the search's work has begun.
            if (termNext && t - start >= 260) {
                break;
            }
            // Waits for a drawing (4 ms at most, to keep reading the main thread's time).
            drawn = session.takeDrawing(drawn ? 0 : 4) || drawn;
            if (drawn && now() - lastRead >= 2) {
                drawn = false;
                const uint64_t digest = session.digest();
                const double read = now();
                lastRead = read;
                if (digest != shown) {
                    shown = digest;
                    lastChange = read;
                    if (changes == 0) {
                        firstChange = read;
                    }
                    ++changes;
                    if (std::getenv("SEARCH_TYPING_TRACE")) {
                        std::fprintf(stderr, "  %s: change at %.1f ms\n", step.c_str(), read - start);
                    }
                }
            }
            const double checked = now();
            // Settled: nothing changed for the quiet time, and the main thread is idle.
            if (changes > 0 && !drawn && checked - lastChange >= quiet && !session.isBusy()) {
                std::printf("%s %.1f %.1f %d %.1f %.1f\n", step.c_str(), lastChange - start, session.longestBusy(),
                            changes, firstChange - start, longestTurn(turns, start, checked));
                std::fflush(stdout);
                break;
            }
            if (checked - start > timeout) {
                std::fprintf(stderr, "search_typing: %s: %s\n", step.c_str(),
                             changes == 0 ? "nothing changed" : "the grid did not settle");
                return 1;
            }
            if (drawn) {
                usleep(useconds_t(std::max(0.0, lastRead + 2 - now()) * 1000));
            }
        }
    }
    return 0;
}
