/*
 * Stands in for the platform updater in tests. Each start or check call appends a fixed tag to a
 * log vector that the test owns, and start returns the outcome chosen at construction. The public
 * flags back the getters and setters, so a test can set or read them directly. setCanCheck also
 * emits the change signal.
 */
#pragma once

#include "platform/system/Updater.h"

#include <string>
#include <vector>

namespace ambrix::test {

// An updater that does what the test tells it and records what it is asked.
class FakeUpdater final : public platform::Updater {
public:
    explicit FakeUpdater(std::vector<std::string>& log, bool startSucceeds = true)
        : log_(log), startSucceeds_(startSucceeds)
    {
    }

    bool start() override
    {
        log_.push_back("updater.start");
        return startSucceeds_;
    }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool value) override { automaticChecks = value; }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override { automaticDownloads = value; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdateInformation() override { log_.push_back("updater.checkInformation"); }
    void checkForUpdates() override { log_.push_back("updater.checkWithInterface"); }

    void setCanCheck(bool value)
    {
        canCheck = value;
        // The flag is stored before the signal is emitted, so a listener that calls
        // canCheckForUpdates() sees the new value.
        emit canCheckForUpdatesChanged(value);
    }

    bool automaticChecks = true;
    bool automaticDownloads = true;
    bool canCheck = true;

private:
    // This is held by reference, so the test's vector must outlive the updater; fakes that share
    // one vector interleave their tags in call order.
    std::vector<std::string>& log_;
    bool startSucceeds_;
};

} // namespace ambrix::test
