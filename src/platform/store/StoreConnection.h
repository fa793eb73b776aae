#pragma once

#include "platform/store/StoreChanges.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreFileState.h"
#include "platform/store/StoreOwnFile.h"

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
// The database as the program last saved it (sqlite3_serialize), with the digest of its bytes:
// what a placement writes at the path, and what the file must hold once the connection wrote it
// itself.
struct StoreImage {
    std::shared_ptr<unsigned char> bytes;
    qint64 size = 0;
    QByteArray digest;
    explicit operator bool() const { return bool(bytes); }
};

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
    // in their place or written over (see changedFile), and the first copy of the store that the
    // program holds (see placeImageAtPath). Called once the store is open and in its journal mode.
    // After a placement, `placed` is the copy that was put at the path: when the file opened
    // does not hold it (another program wrote into it between the placement and the open), the
    // copy stays what the program holds and the file counts as written over, so that the next
    // unit keeps it aside and places the copy again.
    void rememberFiles(StoreImage placed = StoreImage());
    // The program's copy of the store, kept across a reopen (see rememberFiles).
    StoreImage image() const { return image_; }
    // Why the files at the path are no longer as this connection left them: the file or its log
    // "deleted" or "replaced", or the file "written over" (another program wrote other content
    // into it: an old copy put back with cp, the file emptied), with the file's name; empty while
    // they are as they were. The file's size, times and mode only tell that nothing changed;
    // where they moved, its content is compared with what this connection's last write left,
    // and a file that still holds that (touched, its mode changed, linked, copied back byte for
    // byte) is its own, its new metadata taken as such.
    QString changedFile();
    // Whether the file at the path is this connection's own, holding what its last write left.
    bool fileIsAsWritten();
    // When the files changed (see changedFile), or while the connection holds what it saved in
    // memory (see inMemory): puts the program's own copy at the path (see placeImageAtPath) and
    // answers a fileReplaced error that says what was found and what became of it, with keptAs
    // set and writtenAgain once the copy is there; success while nothing changed. Every write
    // calls it first; the store calls it at its close.
    StoreError noticeChangedFiles();
    // Puts the program's own copy of the store at the path: the database as the program last
    // saved it (its image, taken after every save while the file held what this connection
    // wrote, so that a file written over in place is never read back for what the program held),
    // with whatever another program put or wrote there kept aside as
    // "<store>.replaced-<yyyyMMdd-HHmmss>" (see StorePlacement). `keptAs` names where the file
    // (or, alone, the log) was kept; empty when nothing was. While a folder stands at the path or
    // its log's, the store's folder cannot be made, or the copy cannot be written (a full disk),
    // nothing is moved and the reason is answered. The store opens the copy after the unit of
    // work (see imagePlaced). At the close (`closing`), a folder at the log's path does not keep
    // the copy from the path.
    StoreError placeImageAtPath(QString* keptAs, bool closing = false);
    // Whether the copy put at the path is waiting to be opened in place of this connection.
    bool imagePlaced() const { return placed_.has_value(); }
    // Writes the program's copy of the store to a new file at `path`.
    StoreError writeImage(const QString& path) const;
    // While the files at the path cannot be used and the copy cannot be put there, the units go
    // on in memory, on a database made from the image: what they save is what a later placement
    // or the close writes, though each is refused (it is not on the disk yet).
    bool inMemory() const { return inMemory_; }
    // Goes on in memory (see inMemory); false when the image cannot be loaded or a transaction
    // is open.
    bool continueInMemory();
    // The next write is refused with `refusal`: the files were found changed before a unit
    // began, and that is answered to the first write, as if that write had found it (see Store).
    // A write while the units go on in memory is made there all the same, and refused at its
    // save; that refusal lasts only for the unit.
    void refuseNextWrite(StoreError refusal) { refuseNextWrite_ = std::move(refusal); }
    // A statement's failure as the caller should see it: damage met while the file at the path
    // is not as this connection left it is another program's write, not damage of the store;
    // it is handled as a write that found the file changed (see noticeChangedFiles).
    StoreError judgeFailure(StoreError failure);
    // Closes without folding the log into the file, which after the copy was put at the path may
    // be one that another program wrote and that is kept aside byte for byte; then removes this
    // connection's own log and index at the path, which would otherwise be read with the copy.
    void closeWithoutFolding();
    // Set when a write was refused because the files changed; the store then opens the copy put
    // at the path, or tells why none could be (see Store), and clears it.
    bool needsRewrite() const { return needsRewrite_; }
    void clearNeedsRewrite() { needsRewrite_ = false; }
    // What the last refused write found (changedFile's words, with where a file put in place
    // went), for the lines that tell what became of it; empty before any.
    QString noticedChange() const { return noticedChange_; }
    // Why the copy could not be put at the path at the last try; empty when it was.
    QString placementFailure() const { return placementFailure_; }
    // Folds the write-ahead log into the database file and empties the log, so that the next
    // write takes its space anew (and a full disk fails it rather than the next quit). With
    // `wait`, readers of other processes are waited for up to the busy timeout; without, it gives
    // up at once when one holds the log, leaving it for a later checkpoint. Nothing to do
    // without a log.
    StoreError checkpoint(bool wait);
    // Whether a save reached the log since the last checkpoint.
    bool savedSinceCheckpoint() const { return savedSinceCheckpoint_; }
    // The frames in the log after the last save. The log is folded in by the store's own
    // checkpoints only (see Store), never inside a save, so that only those write the file.
    int logFrames() const { return logFrames_; }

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

    bool isWriteAheadLog() const;
    static int onLogWritten(void* self, sqlite3* db, const char* database, int frames);
    // After a write of this connection's into the file itself (a checkpoint; a save or a
    // rollback without a log): see StoreOwnFile::adopt. Never while the units go on in memory.
    bool adoptWrittenFile(const QByteArray& expected);
    // Takes the image anew after a save; an error when it cannot be (the file was written over
    // since this connection's last write, or no memory): the save is then not reported done.
    StoreError refreshImage();
    QString logPath() const { return file_ + QStringLiteral("-wal"); }

    std::shared_ptr<StoreFaults> faults_;
    sqlite3* db_ = nullptr;
    QString path_;
    // The file SQLite opened: the path, or the file a link there leads to; its log is beside it.
    QString file_;
    // The file at the path as this connection's last write left it.
    StoreOwnFile mainFile_;
    std::optional<StoreFileState> logFile_;
    int busyTimeoutMs_ = 0;
    bool needsRewrite_ = false;
    QString noticedChange_;
    QString placementFailure_;
    // The database as last saved, for the copy put at the path.
    StoreImage image_;
    // A save reached the database but its copy could not be taken (no memory): the image is the
    // save before.
    bool imageBehind_ = false;
    // The copy put at the path, until the store opens it.
    std::optional<StoreFileState> placed_;
    bool inMemory_ = false;
    // The refusal that a unit running in memory answers at its save.
    StoreError refusedInMemory_;
    StoreError refuseNextWrite_;
    int logFrames_ = 0;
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
