#include "platform/store/StoreConnection.h"

#include "platform/dispatch/Clock.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/StoreConfiguration.h"
#include "platform/store/StoreCopies.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StorePlacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace ambrix::platform {

namespace {

// Idle prepared statements kept for reuse; the store's statements are a few dozen constant texts.
constexpr int maximumIdleStatements = 96;

// Skips white space and comments; returns the first character of SQL proper (or `end`).
const char* skipBlank(const char* text, const char* end)
{
    while (text < end) {
        if (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == ';') {
            ++text;
        } else if (end - text >= 2 && text[0] == '-' && text[1] == '-') {
            while (text < end && *text != '\n') {
                ++text;
            }
        } else if (end - text >= 2 && text[0] == '/' && text[1] == '*') {
            const char* close = text + 2;
            while (end - close >= 2 && !(close[0] == '*' && close[1] == '/')) {
                ++close;
            }
            text = end - close >= 2 ? close + 2 : end;
        } else {
            break;
        }
    }
    return text;
}

// Transaction control belongs to the unit of work; a statement that began or ended a
// transaction by itself would commit half a unit or lose a saved one.
bool isTransactionControl(const QByteArray& sql)
{
    const char* end = sql.constData() + sql.size();
    const char* word = skipBlank(sql.constData(), end);
    const char* after = word;
    while (after < end && ((*after >= 'a' && *after <= 'z') || (*after >= 'A' && *after <= 'Z'))) {
        ++after;
    }
    const QByteArray keyword = QByteArray(word, int(after - word)).toUpper();
    return keyword == "BEGIN" || keyword == "COMMIT" || keyword == "END" || keyword == "ROLLBACK"
        || keyword == "SAVEPOINT" || keyword == "RELEASE";
}

} // namespace

StoreConnection::StoreConnection(std::shared_ptr<StoreFaults> faults) : faults_(std::move(faults))
{
    if (!faults_) {
        faults_ = std::make_shared<StoreFaults>();
    }
}

StoreConnection::~StoreConnection()
{
    close();
}

StoreError StoreConnection::open(const StoreConfiguration& configuration)
{
    close();
    const QString& path = configuration.path;
    if (path.isEmpty()) {
        return StoreError::make(StoreErrorCode::cannotOpen, QStringLiteral("No path was given for the store"));
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("The store path %1 is a folder, not a file").arg(path));
    }
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("The folder %1 of the store cannot be made").arg(folder));
    }

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (faults_->consume(StoreFaults::Point::openReadOnly)) {
        flags = SQLITE_OPEN_READONLY;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        return StoreError::fromSqlite(code, QStringLiteral("The store %1 cannot be opened: %2").arg(path, reason),
                                      StoreErrorCode::cannotOpen);
    }
    db_ = db;
    path_ = path;
    sqlite3_extended_result_codes(db_, 1);

    if (sqlite3_db_readonly(db_, "main") == 1) {
        close();
        return StoreError::make(StoreErrorCode::readOnly,
                                QStringLiteral("The store %1 can only be read").arg(path), SQLITE_READONLY);
    }
    busyTimeoutMs_ = configuration.busyTimeoutMs;
    sqlite3_busy_timeout(db_, busyTimeoutMs_);

    // Reading the schema is the first read of the file's content: a file that is not a
    // database, or whose first page is damaged, fails here rather than in a later fetch.
    StoreError error;
    queryInteger(QStringLiteral("SELECT count(*) FROM sqlite_schema"), &error);
    if (!error && configuration.foreignKeys) {
        error = execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    if (error) {
        error.message = QStringLiteral("The store %1 cannot be opened: %2").arg(path, error.message);
        if (error.code == StoreErrorCode::sql) {
            error.code = StoreErrorCode::cannotOpen;
        }
        close();
        return error;
    }

    sqlite3_update_hook(db_, &StoreConnection::onUpdate, this);
    sqlite3_set_authorizer(db_, &StoreConnection::authorize, this);
    return {};
}

StoreError StoreConnection::useWriteAheadLog()
{
    if (!db_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    sqlite3_stmt* statement = nullptr;
    int step = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &statement, nullptr);
    if (step == SQLITE_OK) {
        step = sqlite3_step(statement);
    }
    StoreError error;
    if (step == SQLITE_ROW) {
        journalMode_ = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        if (isWriteAheadLog()) {
            // In place of SQLite's own checkpoints inside a save: only the store's checkpoints
            // write the file, each after looking that nobody else wrote into it.
            sqlite3_wal_hook(db_, &StoreConnection::onLogWritten, this);
        }
    } else {
        error = lastError(step, StoreErrorCode::cannotOpen);
        error.message = QStringLiteral("The store cannot switch to its write-ahead log: %1").arg(error.message);
    }
    sqlite3_finalize(statement);
    return error;
}

void StoreConnection::close()
{
    finalizeCached();
    if (db_) {
        // A statement handle kept past its unit would make a plain close fail; close_v2 lets
        // the connection go once the last statement is finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    journalMode_.clear();
    path_.clear();
    file_.clear();
    mainFile_.forget();
    logFile_.reset();
    needsRewrite_ = false;
    noticedChange_.clear();
    placementFailure_.clear();
    image_ = {};
    imageBehind_ = false;
    placed_.reset();
    inMemory_ = false;
    refusedInMemory_ = {};
    refuseNextWrite_ = {};
    logFrames_ = 0;
    savedSinceCheckpoint_ = false;
    inUnit_ = false;
    inTransaction_ = false;
    lost_ = false;
    lastFailure_ = {};
    recorder_.clear();
}

bool StoreConnection::isWriteAheadLog() const
{
    return journalMode_.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void StoreConnection::rememberFiles(StoreImage placed)
{
    if (!db_) {
        return;
    }
    placed_.reset();
    // SQLite follows a link at the path: its log lies beside the file it leads to.
    const char* opened = sqlite3_db_filename(db_, "main");
    file_ = opened && *opened ? QFile::decodeName(opened) : path_;
    mainFile_.remember(path_);
    logFile_.reset();
    if (isWriteAheadLog()) {
        // The log is made by the first read after the switch to it; one is made here, so that
        // the log that is remembered is the one the connection goes on to use.
        StoreError ignored;
        queryInteger(QStringLiteral("SELECT count(*) FROM sqlite_schema"), &ignored);
        logFile_ = StoreFileState::of(logPath());
    }
    if (placed) {
        // When the file opened is not the copy that was put there, what the program holds stays
        // the copy, and the file is written over.
        image_ = std::move(placed);
        mainFile_.expect(image_.digest);
        return;
    }
    (void)refreshImage();
}

bool StoreConnection::adoptWrittenFile(const QByteArray& expected)
{
    return !inMemory_ && mainFile_.adopt(expected);
}

bool StoreConnection::fileIsAsWritten()
{
    return mainFile_.known() && !inMemory_ && mainFile_.holdsNow();
}

StoreError StoreConnection::refreshImage()
{
    if (!db_) {
        return {};
    }
    const auto notHeld = [](const QString& why, int code) {
        return StoreError::make(code == SQLITE_NOMEM ? StoreErrorCode::sql : StoreErrorCode::fileReplaced,
                                QStringLiteral("The program's copy of the store could not be taken: %1").arg(why),
                                code);
    };
    const auto writtenOverNow = [&] { return notHeld(QStringLiteral("%1 was written over").arg(path_), 0); };
    // Without a log the save wrote the file itself, which must then hold exactly the copy taken.
    // With one, pages that are not in the log come from the file: once another program wrote
    // into it, they would be its pages, not the ones this program saved.
    const bool saveWroteFile = !inMemory_ && !isWriteAheadLog();
    if (!inMemory_ && !saveWroteFile && mainFile_.writtenOver()) {
        return writtenOverNow();
    }
    sqlite3_int64 size = 0;
    unsigned char* bytes = faults_->consume(StoreFaults::Point::serialize) ? nullptr
                                                                          : sqlite3_serialize(db_, "main", &size, 0);
    if (!bytes) {
        imageBehind_ = true;
        return notHeld(QStringLiteral("out of memory"), SQLITE_NOMEM);
    }
    if (inMemory_ && size >= 20) {
        // The database as a file with a write-ahead log, as it is opened after it is placed.
        bytes[18] = 2;
        bytes[19] = 2;
    }
    StoreImage taken{std::shared_ptr<unsigned char>(bytes, [](unsigned char* image) { sqlite3_free(image); }), size,
                StoreFileState::digestOf(reinterpret_cast<const char*>(bytes), size)};
    if (!inMemory_ && (saveWroteFile ? !adoptWrittenFile(taken.digest) : mainFile_.writtenOver())) {
        // The copy of the last save stays what the program holds.
        return writtenOverNow();
    }
    image_ = std::move(taken);
    imageBehind_ = false;
    return {};
}

bool StoreConnection::continueInMemory()
{
    if (inMemory_) {
        return true;
    }
    if (!image_ || image_.size < 100 || !sqlite3_get_autocommit(db_)) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(image_.size)));
    if (!bytes) {
        return false;
    }
    std::memcpy(bytes, image_.bytes.get(), size_t(image_.size));
    // An in-memory database has no write-ahead log: the header says a rollback journal.
    bytes[18] = 1;
    bytes[19] = 1;
    // Leaving the file must not fold the log into it: it may be one another program wrote.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    finalizeCached();
    const int rc = sqlite3_deserialize(db_, "main", bytes, image_.size, image_.size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) {
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("The store %1 cannot go on in memory: %2").arg(path_, QString::fromUtf8(sqlite3_errstr(rc))));
        return false;
    }
    inMemory_ = true;
    // The program's own log holds nothing that the image lacks; left beside the path, it would
    // be read with whatever file is put there next.
    if (logFile_ && StoreFileState::of(logPath()).sameFile(*logFile_)) {
        QFile::remove(logPath());
    }
    platformLog(PlatformLogLevel::warning,
                QStringLiteral("The store %1 cannot be written; what the program saves is kept in memory until it can "
                               "be written there")
                    .arg(path_));
    return true;
}

QString StoreConnection::changedFile()
{
    const auto changed = [this](const std::optional<StoreFileState>& remembered, const QString& path,
                                bool contentCounts) -> QString {
        if (!remembered || !remembered->exists) {
            return {};
        }
        const StoreFileState now = StoreFileState::of(path);
        if (!now.exists) {
            return QStringLiteral("%1 was deleted").arg(path);
        }
        if (now.sameFile(*remembered)) {
            return contentCounts && !mainFile_.holds(now) ? QStringLiteral("%1 was written over").arg(path) : QString();
        }
        return QFileInfo(path).isDir() ? QStringLiteral("%1 was replaced by a folder").arg(path)
                                       : QStringLiteral("%1 was replaced").arg(path);
    };
    if (QString reason = changed(mainFile_.state(), path_, true); !reason.isEmpty()) {
        return reason;
    }
    if (inMemory_) {
        // The log was this connection's, and is gone with the file it belonged to.
        return {};
    }
    // The log changes with every save; only which file it is counts.
    return changed(logFile_, logPath(), false);
}

StoreError StoreConnection::noticeChangedFiles()
{
    const QString changed = changedFile();
    if (changed.isEmpty() && !placed_ && !inMemory_) {
        return {};
    }
    needsRewrite_ = true;
    StoreError refused = StoreError::make(
        StoreErrorCode::fileReplaced,
        changed.isEmpty() ? QStringLiteral("The store file %1 is written again while the program runs").arg(path_)
                          : QStringLiteral("The store file %1 while the program ran").arg(changed));
    if (placed_) {
        // The copy is at the path already; the store opens it after this unit.
        refused.writtenAgain = true;
        return refused;
    }
    QString keptAs;
    if (StoreError notPlaced = placeImageAtPath(&keptAs)) {
        placementFailure_ = notPlaced.message;
        refused.message += QStringLiteral("; ") + notPlaced.message;
    } else {
        placementFailure_.clear();
        refused.writtenAgain = true;
        if (!keptAs.isEmpty()) {
            refused.message += QStringLiteral("; what was put there was kept as %1").arg(keptAs);
            refused.keptAs = keptAs;
        }
    }
    noticedChange_ = (changed.isEmpty() ? path_ + QStringLiteral(" could not be written") : changed)
                     + (keptAs.isEmpty() ? QString() : QStringLiteral(" (kept as %1)").arg(keptAs));
    return refused;
}

StoreError StoreConnection::judgeFailure(StoreError failure)
{
    const int primary = failure.sqliteCode & 0xff;
    if ((primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) || !db_ || inMemory_ || changedFile().isEmpty()) {
        return failure;
    }
    // Pages of another program's file were read through this connection's log index: not damage
    // of the store, which the program still holds, but a file to keep aside and write again.
    StoreError refused = noticeChangedFiles();
    refused.message = failure.message + QStringLiteral("; ") + refused.message;
    return refused;
}

StoreError StoreConnection::writeImage(const QString& path) const
{
    if (!image_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("the program holds no copy of the store"));
    }
    if (faults_->consume(StoreFaults::Point::writeCopy)) {
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("the copy %1 cannot be written: No space left on device").arg(path),
                                SQLITE_FULL);
    }
    return StoreCopies::write(path, reinterpret_cast<const char*>(image_.bytes.get()), image_.size,
                              mainFile_.mode());
}

StoreError StoreConnection::placeImageAtPath(QString* keptAs, bool closing)
{
    keptAs->clear();
    if (!db_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    if (!image_) {
        return StoreError::make(StoreErrorCode::fileReplaced, QStringLiteral("the program holds no copy of the store"));
    }
    // What another program put or wrote at the path is kept; only this connection's own file,
    // holding what it left, may be replaced, and its own log holds nothing the copy lacks.
    const StoreFileState atPath = StoreFileState::of(path_);
    const StoreFileState atLog = StoreFileState::of(logPath());
    StorePlacement::Request request;
    request.path = path_;
    request.data = reinterpret_cast<const char*>(image_.bytes.get());
    request.size = image_.size;
    if (atPath.exists && mainFile_.known() && mainFile_.holds(atPath)) {
        request.ownFile = atPath;
        request.ownDigest = mainFile_.digest();
    }
    request.keepLog = atLog.exists && !(logFile_ && atLog.sameFile(*logFile_));
    request.mode = mainFile_.mode();
    request.closing = closing;
    request.faults = faults_.get();
    const StorePlacement::Result placed = StorePlacement::place(request);
    if (placed.error) {
        return placed.error;
    }
    placed_ = StoreFileState::of(path_);
    if (!placed.keptAs.isEmpty()) {
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The file %1 put in place of the store's while the program ran was kept as %2")
                        .arg(StorePlacement::fileAt(path_), placed.keptAs));
    }
    if (!placed.logKeptAs.isEmpty()) {
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The file %1 put in place of the store's while the program ran was kept as %2")
                        .arg(logPath(), placed.logKeptAs));
    }
    *keptAs = !placed.keptAs.isEmpty() ? placed.keptAs : placed.logKeptAs;
    return {};
}

void StoreConnection::closeWithoutFolding()
{
    if (!db_) {
        return;
    }
    const QString log = logPath();
    const QString index = file_ + QStringLiteral("-shm");
    const std::optional<StoreFileState> ownLog = logFile_;
    const bool placedCopy = placed_.has_value();
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    if (ownLog && StoreFileState::of(log).sameFile(*ownLog)) {
        QFile::remove(log);
    }
    if (placedCopy && QFileInfo(index).isFile() && !QFileInfo::exists(log)) {
        QFile::remove(index);
    }
}

StoreError StoreConnection::checkpoint(bool wait)
{
    if (!db_ || !isWriteAheadLog() || inMemory_) {
        return {};
    }
    if (mainFile_.writtenOver()) {
        // Folding the log into a file that another program wrote would mix the two databases.
        return StoreError::make(StoreErrorCode::fileReplaced,
                                QStringLiteral("The store file %1 was written over").arg(path_));
    }
    faults_->step(QStringLiteral("the log is to be folded in"));
    if (!wait) {
        sqlite3_busy_timeout(db_, 0);
    }
    int inLog = 0;
    int folded = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &inLog, &folded);
    if (!wait) {
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
    }
    faults_->step(QStringLiteral("the log is folded in"));
    // The look above does not cover the fold itself: a write that landed while the log was folded
    // in would otherwise be taken for this connection's own. Only a file that holds exactly what
    // the program saved is. (A truncating fold that succeeds reports no frames: it folded all.)
    const bool foldedAll = rc == SQLITE_OK || (folded > 0 && folded == inLog);
    if (foldedAll && imageBehind_) {
        // The last save's copy could not be taken: nothing to hold the file against.
        mainFile_.takeAsIs();
    } else if (foldedAll) {
        if (!adoptWrittenFile(image_.digest) && mainFile_.writtenOver()) {
            return StoreError::make(StoreErrorCode::fileReplaced,
                                    QStringLiteral("The store file %1 was written over while the log was folded in")
                                        .arg(path_));
        }
    } else if (folded > 0) {
        // Readers of another process cut the fold short at their older view: the file holds a
        // state that no copy of the program's matches, and is taken as it is, as nothing else
        // can tell it from another program's write.
        mainFile_.takeAsIs();
    }
    if (rc != SQLITE_OK) {
        return lastError(rc);
    }
    savedSinceCheckpoint_ = false;
    logFrames_ = 0;
    return {};
}

void StoreConnection::finalizeCached()
{
    for (auto& statements : idle_) {
        for (sqlite3_stmt* statement : statements) {
            sqlite3_finalize(statement);
        }
    }
    idle_.clear();
    idleCount_ = 0;
}

StoreError StoreConnection::execute(const QString& sql)
{
    if (!db_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
        return {};
    }
    const QString reason = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return StoreError::fromSqlite(sqlite3_extended_errcode(db_), reason);
}

std::optional<qint64> StoreConnection::queryInteger(const QString& sql, StoreError* error)
{
    if (!db_) {
        *error = StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
        return std::nullopt;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr);
    std::optional<qint64> result;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            result = sqlite3_column_int64(statement, 0);
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = lastError(rc);
    }
    sqlite3_finalize(statement);
    return result;
}

StoreError StoreConnection::lastError(int resultCode, StoreErrorCode fallback) const
{
    if (!db_) {
        return StoreError::fromSqlite(resultCode, QString::fromUtf8(sqlite3_errstr(resultCode)), fallback);
    }
    return StoreError::fromSqlite(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)), fallback);
}

sqlite3_stmt* StoreConnection::acquire(const QString& sql, StoreError* error)
{
    if (!db_) {
        *error = StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
        return nullptr;
    }
    if (faults_->consume(StoreFaults::Point::prepare)) {
        *error = StoreError::make(StoreErrorCode::sql, QStringLiteral("Injected failure while preparing: %1").arg(sql),
                                  SQLITE_IOERR);
        return nullptr;
    }
    const auto found = idle_.find(sql);
    if (found != idle_.end() && !found->empty()) {
        sqlite3_stmt* statement = found->back();
        found->pop_back();
        --idleCount_;
        return statement;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (isTransactionControl(utf8)) {
        *error = StoreError::make(StoreErrorCode::misuse,
                                  QStringLiteral("Transactions belong to the unit of work; save or discard "
                                                 "instead of running: %1").arg(sql));
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, &tail);
    if (rc != SQLITE_OK) {
        StoreError failure = lastError(rc);
        failure.message += QStringLiteral(" in: ") + sql;
        sqlite3_finalize(statement);
        *error = judgeFailure(failure);
        return nullptr;
    }
    const char* end = utf8.constData() + utf8.size();
    if (!statement || skipBlank(tail ? tail : end, end) != end) {
        sqlite3_finalize(statement);
        *error = StoreError::make(StoreErrorCode::misuse,
                                  statement ? QStringLiteral("Exactly one statement is expected in: %1").arg(sql)
                                            : QStringLiteral("No statement in: %1").arg(sql));
        return nullptr;
    }
    return statement;
}

void StoreConnection::release(const QString& sql, sqlite3_stmt* statement)
{
    if (!statement) {
        return;
    }
    if (!db_ || idleCount_ >= maximumIdleStatements) {
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    idle_[sql].push_back(statement);
    ++idleCount_;
}

void StoreConnection::beginUnit()
{
    inUnit_ = true;
    lost_ = false;
    lastFailure_ = {};
}

void StoreConnection::endUnit()
{
    rollback();
    inUnit_ = false;
    if (inMemory_) {
        // The next unit's write tries to put the copy at the path again.
        refuseNextWrite_ = {};
    }
}

StoreError StoreConnection::lostError() const
{
    return StoreError::make(StoreErrorCode::sql,
                            QStringLiteral("The changes of this unit of work were rolled back after a failure; "
                                           "discard before writing again"));
}

StoreError StoreConnection::ensureWriteTransaction()
{
    if (!db_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    noteStatementFailure();
    if (lost_) {
        return lostError();
    }
    if (inTransaction_) {
        return {};
    }
    // Each write checks that the files at the path are still the ones it writes, as it left
    // them; a write into a deleted or replaced file would be lost at the quit without a word, and
    // one into a file written over would mix its pages with the other program's. Where the unit's
    // own look found them changed already, its answer stands.
    refusedInMemory_ = {};
    StoreError refused = std::exchange(refuseNextWrite_, {});
    if (refused && !inMemory_) {
        return refused;
    }
    if (!refused) {
        refused = noticeChangedFiles();
    }
    if (refused) {
        // While the copy cannot be put at the path, the unit goes on in memory, so that what it
        // saves is in what a later placement or the close writes; it is refused all the same,
        // as it is not on the disk.
        if (refused.writtenAgain || !continueInMemory()) {
            return refused;
        }
        refusedInMemory_ = refused;
    }
    if (StoreError error = execute(QStringLiteral("BEGIN IMMEDIATE"))) {
        return error;
    }
    inTransaction_ = true;
    recorder_.clear();
    return {};
}

bool StoreConnection::hasChanges() const
{
    return inTransaction_ && !lost_ && !recorder_.isEmpty();
}

StoreError StoreConnection::commit(QMap<QString, TableChanges>* committed)
{
    committed->clear();
    if (!db_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    noteStatementFailure();
    if (lost_) {
        return lostError();
    }
    if (!inTransaction_) {
        return {};
    }
    StoreError error;
    if (!isWriteAheadLog() && !inMemory_ && mainFile_.writtenOver()) {
        // Without a log the save writes into the file itself: into one that another program
        // wrote, it would mix the two databases.
        error = noticeChangedFiles();
    } else if (faults_->consume(StoreFaults::Point::commit)) {
        error = StoreError::make(StoreErrorCode::sql, QStringLiteral("Injected failure while saving"), SQLITE_IOERR);
    } else {
        error = execute(QStringLiteral("COMMIT"));
    }
    if (error) {
        // A COMMIT that failed (a deferred constraint, a full disk) can leave the transaction
        // open; it is rolled back so that nothing of it reaches the file later by accident.
        rollback();
        lost_ = true;
        lastFailure_ = error;
        return error;
    }
    inTransaction_ = false;
    faults_->step(QStringLiteral("the save is committed"));
    savedSinceCheckpoint_ = !inMemory_;
    // A save is done once what the program would write at the path holds it.
    StoreError notHeld = refreshImage();
    if (!notHeld && refusedInMemory_) {
        notHeld = std::exchange(refusedInMemory_, {});
    } else if (notHeld && notHeld.code == StoreErrorCode::fileReplaced) {
        // Written over while the unit saved: the copy of the last save is put at the path, and
        // this unit is done again by whoever made it.
        if (StoreError refused = noticeChangedFiles()) {
            refused.message = notHeld.message + QStringLiteral("; ") + refused.message;
            notHeld = refused;
        }
    }
    if (notHeld) {
        recorder_.clear();
        lastFailure_ = notHeld;
        return notHeld;
    }
    lastFailure_ = {};
    *committed = recorder_.take();
    return {};
}

void StoreConnection::rollback()
{
    if (db_ && !sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!isWriteAheadLog() && !inMemory_) {
            // Without a log, a rollback writes back into the file what the unit spilled there.
            adoptWrittenFile(image_.digest);
        }
    }
    inTransaction_ = false;
    lost_ = false;
    recorder_.clear();
}

void StoreConnection::noteStatementFailure()
{
    if (inTransaction_ && db_ && sqlite3_get_autocommit(db_)) {
        inTransaction_ = false;
        lost_ = true;
        recorder_.clear();
    }
}

int StoreConnection::onLogWritten(void* self, sqlite3*, const char*, int frames)
{
    static_cast<StoreConnection*>(self)->logFrames_ = frames;
    return SQLITE_OK;
}

void StoreConnection::onUpdate(void* self, int operation, const char* database, const char* table, long long rowid)
{
    auto* connection = static_cast<StoreConnection*>(self);
    if (!connection->inTransaction_ || std::strncmp(table, "sqlite_", 7) == 0) {
        return;
    }
    QString name = QString::fromUtf8(table);
    if (database && std::strcmp(database, "main") != 0) {
        name = QString::fromUtf8(database) + QLatin1Char('.') + name;
    }
    const auto kind = operation == SQLITE_INSERT   ? StoreChangeRecorder::Operation::insert
                      : operation == SQLITE_UPDATE ? StoreChangeRecorder::Operation::update
                                                   : StoreChangeRecorder::Operation::remove;
    connection->recorder_.record(name, kind, rowid);
}

int StoreConnection::authorize(void*, int action, const char* first, const char*, const char*, const char*)
{
    // A DELETE without WHERE empties a table at once without reporting its rows; answering
    // "ignore" for the delete action keeps the delete but makes SQLite remove (and report)
    // row by row, so that change observers hear of every deleted row.
    if (action == SQLITE_DELETE && first && std::strncmp(first, "sqlite_", 7) != 0) {
        return SQLITE_IGNORE;
    }
    return SQLITE_OK;
}

} // namespace ambrix::platform
