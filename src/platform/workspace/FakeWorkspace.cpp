/*
 * Answers both calls from the public fields: every open request is recorded and answered with
 * openResult.
 */
#include "platform/workspace/FakeWorkspace.h"

namespace ambrix::platform {

bool FakeWorkspace::openApplication(const QUrl& url)
{
    openedUrls.append(url);
    return openResult;
}

ApplicationDates FakeWorkspace::applicationDates(const QUrl& url) const
{
    return dates.value(url);
}

} // namespace ambrix::platform
