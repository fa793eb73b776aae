#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ambrix::platform {

// Turns the ordinary quit requests of a Linux session (SIGTERM at logout, SIGINT, SIGHUP) into a
// call on the main thread, so that the application quits through its own termination path
// instead of being cut off. Only one instance may be active at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // `onRequest` runs on the main thread, once per signal received.
    explicit TerminationSignals(std::function<void()> onRequest, QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~TerminationSignals() override;

    bool isActive() const { return active_; }

private:
    std::function<void()> onRequest_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool active_ = false;
};

} // namespace ambrix::platform
