/*
 * Forwards SIGTERM, SIGINT and SIGHUP to a callback on the main thread through a socket pair. The
 * handler only writes one byte; a QSocketNotifier on the other end reads the bytes and calls
 * onRequest_ once per byte. The pair and the saved previous handlers are file-level globals, so a
 * later instance stays inactive while one holds them.
 */
#include "platform/system/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ambrix::platform {

namespace {

constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] is read on the main thread.
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[quitSignals.size()] = {};

void handleQuitSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // write is async-signal-safe. The end is non-blocking, so a full buffer drops the byte instead
    // of stalling the interrupted thread. errno is restored for the interrupted code.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest))
{
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    ::fcntl(signalPipe[0], F_SETFL, ::fcntl(signalPipe[0], F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Reads at most 16 bytes per activation; any bytes left keep the socket readable, so the
        // notifier fires again.
        const ssize_t count = ::read(signalPipe[1], buffer, sizeof(buffer));
        for (ssize_t i = 0; i < count; ++i) {
            if (onRequest_) {
                onRequest_();
            }
        }
    });

    struct sigaction action{};
    action.sa_handler = handleQuitSignal;
    // SA_RESTART resumes slow system calls that these signals interrupt, instead of failing them
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        ::sigaction(quitSignals[i], &action, &previousActions[i]);
    }
    active_ = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!active_) {
        return;
    }
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        ::sigaction(quitSignals[i], &previousActions[i], nullptr);
    }
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace ambrix::platform
