#pragma once

#include "backup/NativeLaunchpad.h"
#include "catalog/LaunchpadApp.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QString>

#include <functional>
#include <variant>

namespace ambrix {

class ApplicationManager;

namespace platform {
class StoreTransaction;
class UserDefaults;
} // namespace platform

// Replaces the arrangement in the store with the one the system Launchpad keeps: its pages, its
// folders with their titles and the place of every application on them, each matched to an
// installed application of a fresh scan. Installed applications that the layout does not place
// go on one extra page after the last.
//
// There is no per-user system folder on Linux to find the database in: its path is a setting
// ("LaunchpadDatabasePath"), so that a user can import a database copied from another machine.
//
// The replacement is one unit of work: it deletes the applications and groups and inserts the
// new ones, and saves once; any failure leaves the previous arrangement. The application
// folders the user added stay (the scan that placed their applications read them, and the next
// sync would otherwise drop those applications again). While it runs, and in the turns right
// after it, the catalogue's write-back is refused. Main thread.
class NativeDataManager {
public:
    using Scan = std::function<QList<LaunchpadAppPtr>()>;

    static const QString databasePathSettingKey; // "LaunchpadDatabasePath"
    static const QString importContextName;      // "importNativeLaunchpad"

    // Over the shared catalogue (and its scan) and the application's settings.
    static NativeDataManager& shared();

    // `scan` gives the installed applications in scan order; empty: the catalogue's own scan.
    NativeDataManager(ApplicationManager& catalog, platform::UserDefaults& defaults, Scan scan = {});
    NativeDataManager(const NativeDataManager&) = delete;
    NativeDataManager& operator=(const NativeDataManager&) = delete;

    // The configured database path ("~/" expands to the home folder); databaseNotFound when
    // none is set, it is not absolute, or no file is there.
    std::variant<QString, NativeLaunchpadError> nativeDatabasePath() const;

    // Reads the database, scans the application folders and replaces the arrangement.
    std::variant<NativeImportCounts, NativeLaunchpadError> importNativeLaunchpad(const QString& path);

    // The walk of the tree inside a unit: deletes the applications and groups, inserts the new
    // arrangement (without saving) and gives the counts; the store's error when a write fails.
    static std::variant<NativeImportCounts, platform::StoreError> buildStoreFromNativeTree(
        platform::StoreTransaction& unit, const NativeLaunchpadTree& tree, const QList<LaunchpadAppPtr>& installed,
        const std::function<void(qsizetype written)>& recordWritten = {});

    // Tests: called inside the replacement after each record written, with the count so far.
    void setRecordWritten(std::function<void(qsizetype written)> observer) { recordWritten_ = std::move(observer); }

private:
    ApplicationManager& catalog_;
    platform::UserDefaults& defaults_;
    Scan scan_;
    std::function<void(qsizetype)> recordWritten_;
};

} // namespace ambrix
