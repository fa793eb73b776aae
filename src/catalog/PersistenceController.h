#pragma once

#include "platform/store/StoreError.h"

#include <QString>

#include <functional>
#include <memory>

namespace ambrix {

namespace platform {
class Store;
class StoreFaults;
} // namespace platform

// The fatal alert shown when the store cannot be opened.
struct FatalAlert {
    // "Database Initialization Failed"
    QString messageText;
    // The five detail lines (see PersistenceController::alertDetails).
    QString informativeText;
    // "Quit"
    QString buttonTitle;
};

// Owner of the catalogue's object store (the container "Ambrix"): the SQLite file
// "<Application Support>/Ambrix/Ambrix.sqlite", opened through platform::Store with the
// catalogue's schema (CatalogSchema.h) and migrated to its newest version.
//
// The store is opened on the first call of container(), on the main thread, and kept for the
// whole run. When it cannot be opened, container() returns null (now and on every later call),
// one error line goes to the file log, and a modal critical alert "Database Initialization
// Failed" with one button "Quit" is queued on the main queue; when it returns, however it was
// closed, the application terminates. Until then, every store operation of the catalogue
// finds no store and does nothing.
class PersistenceController {
public:
    struct Environment {
        // The store file; empty when there is no Application Support folder (the details then
        // say "Store Path: nil" and nothing is opened).
        QString storePath;
        // Failures for tests to inject into the store; may be null.
        std::shared_ptr<platform::StoreFaults> faults;
        // Shows the alert modally and returns when it is closed (main thread).
        std::function<void(const FatalAlert& alert)> presentAlert;
        // Ends the application after the alert.
        std::function<void()> terminate;
        // Tells the user something they should know of the store that opened (main thread).
        std::function<void(const QString& notice)> tell;
    };

    static constexpr const char* containerName = "Ambrix";
    static constexpr const char* errorDomain = "AmbrixStoreErrorDomain";

    // The store path in the user's Application Support folder, a modal QMessageBox and a quit of
    // the application with exit status 1.
    static Environment systemEnvironment();
    // "<Application Support>/Ambrix/Ambrix.sqlite", or empty without that folder.
    static QString defaultStorePath();

    static PersistenceController& shared();

    explicit PersistenceController(Environment environment);
    PersistenceController(const PersistenceController&) = delete;
    PersistenceController& operator=(const PersistenceController&) = delete;

    // The opened store; opened on the first call. Null when it could not be opened. A store
    // opened from the copy that the program left beside a path where nothing stood is told.
    std::shared_ptr<platform::Store> container();

    // At the end of the run: the store's queued writes run, its log is folded into the file and
    // the connection is closed, so that the file alone holds the arrangement (see
    // platform::Store::close). Nothing when the store was never opened; later store work finds
    // it closed. Any thread but the store's.
    void closeStore();

    // The store opened, but the arrangement in it cannot be read (damage that the check at the
    // start cannot see): the same alert and quit as a store that cannot be opened. Nothing when
    // the store did not open, which was told already.
    void reportUnreadable(const platform::StoreError& error);

    // The alert's informative text: "Store Path: …", "Domain: …", "Code: …", "Description: …",
    // "UserInfo: …", joined by line feeds.
    static QString alertDetails(const QString& storePath, const platform::StoreError& error);
    // The error's user-info dictionary as the details and the log line show it.
    static QString userInfoDescription(const platform::StoreError& error);

private:
    void reportFailure(const platform::StoreError& error);

    Environment environment_;
    bool loaded_ = false;
    std::shared_ptr<platform::Store> store_;
};

} // namespace ambrix
