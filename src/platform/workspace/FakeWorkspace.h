#pragma once

#include "platform/workspace/Workspace.h"

#include <QHash>
#include <QList>

namespace ambrix::platform {

// A workspace for tests: records what it is asked to open and answers dates from a table.
// Used on the main thread only.
class FakeWorkspace final : public Workspace {
public:
    bool openApplication(const QUrl& url) override;
    ApplicationDates applicationDates(const QUrl& url) const override;

    QList<QUrl> openedUrls;
    // What openApplication answers.
    bool openResult = true;
    // Dates by URL; URLs not listed have no dates.
    QHash<QUrl, ApplicationDates> dates;
};

// Installs a workspace for the lifetime of a scope and restores the system one afterwards.
class ScopedWorkspace {
public:
    explicit ScopedWorkspace(Workspace& workspace) { Workspace::install(&workspace); }
    ~ScopedWorkspace() { Workspace::install(nullptr); }
    ScopedWorkspace(const ScopedWorkspace&) = delete;
    ScopedWorkspace& operator=(const ScopedWorkspace&) = delete;
};

} // namespace ambrix::platform
