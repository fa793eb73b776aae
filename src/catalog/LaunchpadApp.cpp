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

LaunchpadApp::LaunchpadApp(Fields fields) : fields_(std::move(fields))
{
    SearchKeys keys = makeSearchKeys(fields_.name);
    nameFull_ = std::move(keys.full);
    nameAbbr_ = std::move(keys.initials);
    keys = makeSearchKeys(fields_.alias);
    aliasFull_ = std::move(keys.full);
    aliasAbbr_ = std::move(keys.initials);
    keys = makeSearchKeys(fields_.defaultName);
    defaultFull_ = std::move(keys.full);
    defaultAbbr_ = std::move(keys.initials);
}

LaunchpadAppPtr LaunchpadApp::make(Fields fields)
{
    return makeMainThreadReleased(new LaunchpadApp(std::move(fields)));
}

LaunchpadAppPtr LaunchpadApp::make(const AppRecord& record, bool isSourceUnavailable)
{
    const platform::ApplicationDates dates = platform::Workspace::shared().applicationDates(record.url);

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
    fields.addedDate = dates.added ? dates.added : dates.creation;
    fields.lastOpenedDate = dates.lastUsed;
    fields.bundleName = record.bundleName;
    fields.version = record.version;
    fields.build = record.build;
    return make(std::move(fields));
}

void LaunchpadApp::setAlias(const QString& alias)
{
    fields_.alias = alias;
    SearchKeys keys = makeSearchKeys(alias);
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
