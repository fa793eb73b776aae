#pragma once

#include "catalog/AppDirectory.h"
#include "platform/store/StoreContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace ambrix {

namespace platform {
class Store;
class StoreTransaction;
} // namespace platform

// The application sources: which folders hold applications (the default folders the settings do
// not disable and the folders the user added), the stored list of the added folders, and which
// of them are not there now. Reads the store on its main context, so every operation without a
// unit is safe on any thread; without a store the added folders read as none.
class ApplicationSources {
public:
    explicit ApplicationSources(std::shared_ptr<platform::Store> container);

    // The folders to scan: the enabled custom folders, then the default folders that are not
    // disabled in the settings.
    QList<AppDirectoryPath> enabledAppDirectoryPaths();
    // The same folders as the scan reads them: the default folders' fixed paths placed by the
    // catalogue environment (CatalogEnvironment.h), home folders expanded. `storedFoldersRead`,
    // when given, tells whether the folders the user added could be fetched.
    QStringList enabledAppDirectoryScanPaths(bool* storedFoldersRead = nullptr);

    // The folder list of the preferences: a row for the default folder "/Applications" (a new
    // id on every call, enabled, not custom) followed by the stored folders in store sequence
    // (rows of an unknown type skipped).
    QList<AppDirectory> customAppDirectories();
    // Stores a folder the user added (no check for repeats); rolled back on failure. Each edit
    // tells whether the store took it.
    bool addCustomAppDirectory(const AppDirectory& directory);
    // Removes / enables or disables the stored folder with the id; an unknown id changes nothing
    // (and succeeds).
    bool removeCustomAppDirectory(const QUuid& id);
    bool setCustomAppDirectoryEnabled(const QUuid& id, bool enabled);

    // The paths of the enabled external folders that are not there now (nothing at the path,
    // not a folder, or an unmounted volume), in store sequence. A failed fetch gives none. Call
    // inside a unit.
    static QStringList unavailableSourcePaths(platform::StoreTransaction& unit);
    // The same; none when the fetch failed, for callers that must not take that for "all there".
    static std::optional<QStringList> fetchUnavailableSourcePaths(platform::StoreTransaction& unit);
    // Whether the URL's standardized path equals one of the (standardized) paths or lies below
    // it ("/Volumes/Apps2/X.app" is not below "/Volumes/Apps").
    static bool isUnderUnavailableSource(const QUrl& url, const QStringList& paths);

private:
    platform::StoreContext mainContext() const;

    std::shared_ptr<platform::Store> container_;
};

} // namespace ambrix
