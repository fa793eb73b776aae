/*
 * Provides the doubles for the uninstall window tests. FakeRunningApplications stands in for the
 * process table, and the test decides which processes exist and when they end. UninstallWindowTest
 * fills an UninstallEnvironment with lambdas that record each side effect in a field and queue
 * scan and removal work instead of running it. A test sets scanResult, failingNames and
 * running.applications, drives the window, and then calls runScans or runRemovals to run the
 * queued work. SetUp installs the fake globally and TearDown removes it.
 */
#pragma once

#include "catalog/LaunchpadApp.h"
#include "platform/system/RunningApplications.h"
#include "support/TestSupport.h"
#include "uninstall/UninstallEnvironment.h"

#include <QList>
#include <QPair>

#include <functional>
#include <gtest/gtest.h>

namespace ambrix::test {

// Running applications that the test lists; forced terminations are recorded, and a process
// ends when the test says so.
class FakeRunningApplications final : public platform::RunningApplications {
public:
    // Lists every entry of applications, in order, except those whose pid the test put in ended.
    QList<platform::RunningApplication> runningApplications() const override
    {
        QList<platform::RunningApplication> alive;
        for (const auto& application : applications) {
            if (!ended.contains(application.processIdentifier)) {
                alive.append(application);
            }
        }
        return alive;
    }
    // Records the pid and reports success but ends nothing; the process stays listed until the
    // test adds it to ended.
    bool forceTerminate(pid_t pid) override
    {
        terminated.append(pid);
        return true;
    }
    // A pid that is not in ended counts as alive, even one that was never listed.
    bool isTerminated(pid_t pid) const override { return ended.contains(pid); }

    QList<platform::RunningApplication> applications;
    QList<pid_t> terminated;
    QList<pid_t> ended;
};

// An uninstall environment whose background work waits until the test runs it.
class UninstallWindowTest : public ::testing::Test {
public:
    // The name serves as id, name and default name.
    static LaunchpadAppPtr makeApp(const QString& name, const QString& bundleId, const QString& path)
    {
        LaunchpadApp::Fields fields;
        fields.id = name;
        fields.name = name;
        fields.defaultName = name;
        fields.bundleId = bundleId;
        fields.url = QUrl::fromLocalFile(path);
        return LaunchpadApp::make(fields);
    }

protected:
    void SetUp() override
    {
        // Every test starts with this fake as the global table; TearDown installs nullptr again.
        platform::RunningApplications::install(&running);
        environment.hasFullDiskAccess = [] { return true; };
        // Ignores the identity and returns scanResult as it stands when the queued scan runs.
        environment.scan = [this](const AppIdentity&) { return scanResult; };
        // Records each batch and fails, with EACCES, every item whose file name is in
        // failingNames; because the match is by name, two items with the same file name fail
        // together.
        environment.remove = [this](const QList<AppUninstallItem>& items) {
            removed.append(items);
            QList<AppUninstallFailure> failures;
            for (const AppUninstallItem& item : items) {
                if (failingNames.contains(item.name)) {
                    failures.append({item, UninstallError::posix(EACCES, item.path())});
                }
            }
            return failures;
        };
        environment.runScan = [this](std::function<void()> work) { pendingScans.append(std::move(work)); };
        environment.runRemoval = [this](std::function<void()> work) { pendingRemovals.append(std::move(work)); };
        environment.reveal = [this](const QStringList& paths) { revealed.append(paths); };
        environment.openUrl = [this](const QUrl& url) { opened.append(url); };
        environment.playTrashSound = [this] { ++sounds; };
        environment.log = [this](const QString& message, LogLevel level) { logLines.append({level, message}); };
        environment.postScanApp = [this] { ++scanAppPosts; };
        environment.setInteractionOverlayActive = [this](bool active) { overlay.append(active); };
    }

    void TearDown() override { platform::RunningApplications::install(nullptr); }

    static AppUninstallItem item(const QString& path, AppUninstallItem::Kind kind, AppUninstallItem::Category category,
                                 qint64 size = 1000)
    {
        AppUninstallItem value;
        // A fresh id on each call, so two items made from one path are still different items.
        value.id = QUuid::createUuid();
        value.url = QUrl::fromLocalFile(path);
        // The text after the last slash, or the whole path when it has none (lastIndexOf gives -1,
        // so mid starts at 0).
        value.name = path.mid(path.lastIndexOf(u'/') + 1);
        value.displayPath = path;
        value.size = size;
        value.kind = kind;
        value.category = category;
        return value;
    }

    void runScans()
    {
        // Copies the queue and clears it before running, so work queued while these run waits for
        // the next call.
        const auto work = pendingScans;
        pendingScans.clear();
        for (const auto& scan : work) {
            scan();
        }
        // Runs after the work, so whatever it posted to the main queue is handled before the test
        // checks the results.
        drainMainQueue();
    }

    void runRemovals()
    {
        const auto work = pendingRemovals;
        pendingRemovals.clear();
        for (const auto& removal : work) {
            removal();
        }
        drainMainQueue();
    }

    UninstallEnvironment environment;
    FakeRunningApplications running;
    QList<AppUninstallItem> scanResult;
    QStringList failingNames;
    // One entry per call of remove.
    QList<QList<AppUninstallItem>> removed;
    QList<std::function<void()>> pendingScans;
    QList<std::function<void()>> pendingRemovals;
    QList<QStringList> revealed;
    QList<QUrl> opened;
    QList<QPair<LogLevel, QString>> logLines;
    // Each change of the overlay, in order.
    QList<bool> overlay;
    int sounds = 0;
    int scanAppPosts = 0;
};

} // namespace ambrix::test
