#include "catalog/LaunchpadApp.h"

#include "catalog/MainThreadRelease.h"
#include "catalog/SearchKeys.h"
#include "catalog/ShownTitle.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/BundlePaths.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace ambrix {

namespace {

namespace BundlePaths = platform::BundlePaths;

// The file-system name of what lies at the URL, without ".app"; empty when nothing is
// there (a dangling symbolic link still has a name). A path in `listed` is known to be there.
// Runs for every application of every layout load, so it works on views of the path and makes
// one string at the end.
QString defaultNameAt(const QUrl& url, const QSet<QString>* listed)
{
    if (!url.isLocalFile()) {
        return {};
    }
    const QString path = url.toLocalFile();
    if (!listed || !listed->contains(path)) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            return {};
        }
    }
    QStringView trimmed(path);
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    if (trimmed == QLatin1String("/")) {
        return {};
    }
    QStringView name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    // The same name the scan gives: a link named "Reader 2.5" keeps its ".5".
    return BundlePaths::deletingApplicationExtension(name).toString();
}

int clampedInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

LaunchpadApp::LaunchpadApp(Fields fields)
    : fields_(std::move(fields)),
      addedDate_(fields_.addedDate),
      lastOpenedDate_(fields_.lastOpenedDate),
      // A name that fits is shared, not copied.
      boundedName_(boundedTitle(fields_.name)),
      boundedAlias_(boundedTitle(fields_.alias)),
      boundedDefaultName_(boundedTitle(fields_.defaultName))
{
    // toLower() shares the string when nothing changes, so lower-case names cost nothing more.
    nameLower_ = boundedName_.toLower();
    aliasLower_ = boundedAlias_.toLower();
    defaultNameLower_ = boundedDefaultName_.toLower();
}

LaunchpadAppPtr LaunchpadApp::make(Fields fields)
{
    return makeMainThreadReleased(new LaunchpadApp(std::move(fields)));
}

LaunchpadAppPtr LaunchpadApp::makeScanned(Fields fields)
{
    return LaunchpadAppPtr(new LaunchpadApp(std::move(fields)));
}

LaunchpadAppPtr LaunchpadApp::make(const AppRecord& record, bool isSourceUnavailable, const QSet<QString>* listed)
{
    Fields fields;
    fields.id = record.id;
    fields.name = record.name;
    fields.defaultName = defaultNameAt(record.url, listed);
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

const LaunchpadApp::Keys& LaunchpadApp::makeSearchKeys() const
{
    std::call_once(keysMade_, [this] {
        SearchKeys keys = cachedSearchKeys(boundedName_);
        keys_.nameFull = std::move(keys.full);
        keys_.nameAbbr = std::move(keys.initials);
        keys = cachedSearchKeys(boundedAlias_);
        keys_.aliasFull = std::move(keys.full);
        keys_.aliasAbbr = std::move(keys.initials);
        keys = cachedSearchKeys(boundedDefaultName_);
        keys_.defaultFull = std::move(keys.full);
        keys_.defaultAbbr = std::move(keys.initials);
        keysReady_.store(true, std::memory_order_release);
    });
    return keys_;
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
    // The other keys are made first, so that their later making cannot undo these.
    searchKeys();
    fields_.alias = alias;
    boundedAlias_ = boundedTitle(alias);
    SearchKeys keys = cachedSearchKeys(boundedAlias_);
    keys_.aliasFull = std::move(keys.full);
    keys_.aliasAbbr = std::move(keys.initials);
    aliasLower_ = boundedAlias_.toLower();
}

void LaunchpadApp::open()
{
    platform::DispatchQueue::main().asyncAfter(openDelay, [self = shared_from_this()] {
        platform::Workspace::shared().openApplication(self->url());
    });
}

} // namespace ambrix
