#pragma once

#include "platform/store/StoreChanges.h"
#include "platform/store/StoreError.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ambrix::platform {

class StoreFaults;
struct StoreConfiguration;

// The one SQLite connection of a store, used only on the store thread. It keeps the prepared
// statements for reuse, the state of the current unit of work (its transaction is begun by the
// first write and ended by a save or a discard) and the rows that the transaction changed.
class StoreConnection {
public:
    explicit StoreConnection(std::shared_ptr<StoreFaults> faults);
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // Opens the file (making its folder), checks that it can be written and is a database, and
    // switches on foreign keys. On failure the connection stays closed.
    StoreError open(const StoreConfiguration& configuration);
    // Switches the file to the write-ahead log (WAL); what SQLite kept when the file system
    // cannot have one is what journalMode() then says.
    StoreError useWriteAheadLog();
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    sqlite3* handle() const { return db_; }
    QString journalMode() const { return journalMode_; }
    StoreFaults& faults() { return *faults_; }

    // The file and its write-ahead log as they are now, to be told apart later from files put
    // in their place (see changedFile). Called once the store is open and in its journal mode.
    void rememberFiles();
    // Why the files at the path are no longer the ones this connection writes: "deleted" or
    // "replaced" with the file's name; empty while they are the ones remembered. Another program
    // that deletes or replaces the store (or only its log) while it is open leaves this
    // connection writing into files that no name leads to any more.
    QString changedFile() const;
    // Moves a file that is not this connection's own but stands at the store's path or its log's
    // (another database put in place by a person or a sync tool) aside, beside the store, as
    // "<store>.replaced-<yyyyMMdd-HHmmss>" with its log as that name plus "-wal", so that writing
    // the store there again loses nothing of it; logged. `keptAs` names where the file (or, alone,
    // the log) went; empty when nothing was moved. Folders are left where they are. The reason
    // when a file could not be moved: it is then left as it is, and nothing may be written over it.
    StoreError keepFilesPutInPlace(QString* keptAs);
    // Set when a write was refused because the files changed; the store then writes its content
    // to the path again (see Store) and clears it.
    bool needsRewrite() const { return needsRewrite_; }
    void clearNeedsRewrite() { needsRewrite_ = false; }
    // What the last refused write found (changedFile's words, with where a file put in place
    // went), for the lines that tell what became of it; empty before any.
    QString noticedChange() const { return noticedChange_; }
    // Writes the whole database as this connection sees it into a new file at `path` (which
    // must not exist), with SQLite's VACUUM INTO.
    StoreError copyTo(const QString& path);
    // Folds the write-ahead log into the database file and empties the log, so that the next
    // write takes its space anew (and a full disk fails it rather than the next quit). With
    // `wait`, readers of other processes are waited for up to the busy timeout; without, it gives
    // up at once when one holds the log, leaving it for a later checkpoint. Nothing to do
    // without a log.
    StoreError checkpoint(bool wait);
    // Whether a save reached the log since the last checkpoint.
    bool savedSinceCheckpoint() const { return savedSinceCheckpoint_; }

    // Runs constant SQL text (one or several statements) without parameters; for schema steps
    // and transaction control.
    StoreError execute(const QString& sql);
    // The first column of the first row of a constant query without parameters.
    std::optional<qint64> queryInteger(const QString& sql, StoreError* error);
    // The connection's last error as an error value.
    StoreError lastError(int resultCode, StoreErrorCode fallback = StoreErrorCode::sql) const;

    // Statements: `acquire` hands out a prepared statement for `sql` (reusing a cached one when
    // one is idle), `release` resets it and keeps it for the next use.
    sqlite3_stmt* acquire(const QString& sql, StoreError* error);
    void release(const QString& sql, sqlite3_stmt* statement);

    // Units of work. A unit ends by rolling back whatever it left unsaved.
    void beginUnit();
    void endUnit();
    bool isInUnit() const { return inUnit_; }

    // Called before a statement that writes: begins the unit's transaction if none is open.
    // Refused while the unit's changes are lost (see below).
    StoreError ensureWriteTransaction();
    bool hasChanges() const;
    // COMMIT. With no transaction open there is nothing to save: success without changes.
    // When the COMMIT fails the transaction is rolled back and the unit's changes are lost.
    StoreError commit(QMap<QString, TableChanges>* committed);
    // ROLLBACK of the open transaction (if any); clears the lost state.
    void rollback();
    // After a statement failed: SQLite rolls the whole transaction back after some failures
    // (a full disk, an I/O error, an OR ROLLBACK conflict). The unit's earlier changes are then
    // gone, so its later writes must not be committed on their own: they are refused until the
    // unit discards.
    void noteStatementFailure();
    // What last failed in the current unit since its last successful save (a statement, the
    // beginning of its transaction or its save); empty when nothing did.
    void recordFailure(const StoreError& error) { lastFailure_ = error; }
    const StoreError& lastFailure() const { return lastFailure_; }

private:
    static void onUpdate(void* self, int operation, const char* database, const char* table, long long rowid);
    static int authorize(void* self, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    StoreError lostError() const;
    void finalizeCached();

    struct FileIdentity {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static FileIdentity identityOf(const QString& path);

    std::shared_ptr<StoreFaults> faults_;
    sqlite3* db_ = nullptr;
    QString path_;
    std::optional<FileIdentity> mainFile_;
    std::optional<FileIdentity> logFile_;
    int busyTimeoutMs_ = 0;
    bool needsRewrite_ = false;
    QString noticedChange_;
    bool savedSinceCheckpoint_ = false;
    QString journalMode_;
    QHash<QString, std::vector<sqlite3_stmt*>> idle_;
    int idleCount_ = 0;
    bool inUnit_ = false;
    bool inTransaction_ = false;
    bool lost_ = false;
    StoreError lastFailure_;
    StoreChangeRecorder recorder_;
};

} // namespace ambrix::platform
