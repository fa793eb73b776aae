/*
 * Supplies a backend that reports itself unavailable with a fixed reason and grabs nothing, for
 * sessions where hot keys cannot be offered.
 */
#include "platform/input/HotKeyBackend.h"

namespace ambrix::platform {

namespace {

class UnavailableHotKeyBackend final : public HotKeyBackend {
public:
    explicit UnavailableHotKeyBackend(QString reason)
        : reason_(std::move(reason))
    {
    }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return reason_; }
    // Every grab fails and nothing is ever passed to the sink, so callers see no events from this
    // backend.
    bool grab(int, const KeyChord&) override { return false; }
    void ungrab(int) override {}

private:
    QString reason_;
};

} // namespace

std::unique_ptr<HotKeyBackend> makeUnavailableHotKeyBackend(const QString& reason)
{
    return std::make_unique<UnavailableHotKeyBackend>(reason);
}

} // namespace ambrix::platform
