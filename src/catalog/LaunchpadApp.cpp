#include "catalog/LaunchpadApp.h"

#include "catalog/MainThreadRelease.h"
#include "catalog/SearchKeys.h"
#include "platform/bundle/BundlePaths.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace ambrix {

namespace {

// The file-system name of what lies at the URL, without its extension; empty when nothing is
// there (a dangling symbolic link still has a name).
QString defaultNameAt(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return {};
    }
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    const QString name = platform::BundlePaths::lastComponent(path);
    if (name.isEmpty() || name == QLatin1String("/")) {
        return {};
    }
    return platform::BundlePaths::deletingPathExtension(name);
}

int clampedInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

LaunchpadApp::LaunchpadApp(Fields fields)
    : fields_(std::move(fields)), addedDate_(fields_.addedDate), lastOpenedDate_(fields_.lastOpenedDate)
{
    SearchKeys keys = cachedSearchKeys(fields_.name);
    nameFull_ = std::move(keys.full);
    nameAbbr_ = std::move(keys.initials);
    keys = cachedSearchKeys(fields_.alias);
    aliasFull_ = std::move(keys.full);
    aliasAbbr_ = std::move(keys.initials);
    keys = cachedSearchKeys(fields_.defaultName);
    defaultFull_ = std::move(keys.full);
    defaultAbbr_ = std::move(keys.initials);
}

LaunchpadAppPtr LaunchpadApp::make(Fields fields)
{
    return makeMainThreadReleased(new LaunchpadApp(std::move(fields)));
}

LaunchpadAppPtr LaunchpadApp::make(const AppRecord& record, bool isSourceUnavailable)
{
    Fields fields;
    fields.id = record.id;
    fields.name = record.name;
    fields.defaultName = defaultNameAt(record.url);
    fields.alias = record.alias.value_or(QString());
    fields.order = clampedInt(record.order);
    fields.hidden = record.hidden.value_or(false);
    fields.url = record.url;
    fields.isSourceUnavailable = isSourceUnavailable;
    fields.bundleId = record.bundleId;
    fields.bundleName = record.bundleName;
    fields.version = record.version;
    fields.build = record.build;
    LaunchpadAppPtr app = make(std::move(fields));
    app->datesPending_ = true;
    return app;
}

void LaunchpadApp::loadDatesIfNeeded() const
{
    if (!datesPending_) {
        return;
    }
    datesPending_ = false;
    const platform::ApplicationDates dates = platform::Workspace::shared().applicationDates(fields_.url);
    addedDate_ = dates.added ? dates.added : dates.creation;
    lastOpenedDate_ = dates.lastUsed;
}

const std::optional<QDateTime>& LaunchpadApp::addedDate() const
{
    loadDatesIfNeeded();
    return addedDate_;
}

const std::optional<QDateTime>& LaunchpadApp::lastOpenedDate() const
{
    loadDatesIfNeeded();
    return lastOpenedDate_;
}

void LaunchpadApp::setAlias(const QString& alias)
{
    fields_.alias = alias;
    SearchKeys keys = cachedSearchKeys(alias);
    aliasFull_ = std::move(keys.full);
    aliasAbbr_ = std::move(keys.initials);
}

void LaunchpadApp::open()
{
    platform::DispatchQueue::main().asyncAfter(openDelay, [self = shared_from_this()] {
        platform::Workspace::shared().openApplication(self->url());
    });
}

} // namespace ambrix
