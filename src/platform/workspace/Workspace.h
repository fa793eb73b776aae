#pragma once

#include "platform/workspace/WorkspaceDates.h"

#include <QUrl>

namespace ambrix::platform {

// What the launcher asks of the desktop about applications. The shared instance is the Linux
// workspace unless a test installed another (see FakeWorkspace).
class Workspace {
public:
    virtual ~Workspace() = default;

    // Starts the application at a local file URL: the URL (or the chain of symbolic links it
    // names) leads to a bundle whose main executable is started detached, with no arguments and
    // no shell. Nothing is shown or logged on failure; the result is for tests and callers that
    // want it. Only local file URLs are opened.
    virtual bool openApplication(const QUrl& url) = 0;

    // The sort dates of the application at a local file URL; see ApplicationDates.
    virtual ApplicationDates applicationDates(const QUrl& url) const = 0;

    // Never null: the installed workspace, else the system one (made on first use, never freed).
    static Workspace& shared();
    // Installs a workspace (not owned); nullptr restores the system workspace.
    static void install(Workspace* workspace);
};

// Linux: bundles are folders on disk whose executable is started directly.
class SystemWorkspace final : public Workspace {
public:
    bool openApplication(const QUrl& url) override;
    ApplicationDates applicationDates(const QUrl& url) const override;
};

} // namespace ambrix::platform
