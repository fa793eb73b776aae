#pragma once

#include "platform/workspace/WorkspaceIcons.h"

#include <QHash>

#include <condition_variable>
#include <mutex>

namespace ambrix::platform {

// An icon provider for tests: answers from a table by path (a grey placeholder for paths not
// listed), counts what it is asked, and can hold every answer until released so that tests
// can act while a load is under way. Safe on any thread.
class FakeIconProvider final : public IconProvider {
public:
    WorkspaceIcon iconForFile(const QString& path, int minimumPixelLength) override;

    void setIcon(const QString& path, const WorkspaceIcon& icon);
    // A square image of one colour, as an application's own icon.
    static QImage solidImage(const QColor& color, int length = 256);

    int requestCount(const QString& path) const;
    int totalRequests() const;

    // While held, iconForFile waits (after counting the request) until release().
    void hold();
    void release();
    // Waits (real time, at most `timeoutMs`) until `count` requests have arrived in total.
    bool waitForRequests(int count, int timeoutMs = 10000) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    QHash<QString, WorkspaceIcon> icons_;
    QHash<QString, int> counts_;
    int total_ = 0;
    bool held_ = false;
};

} // namespace ambrix::platform
