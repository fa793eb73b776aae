#include "platform/store/StoreConnection.h"

#include "platform/dispatch/Clock.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/StoreConfiguration.h"
#include "platform/store/StoreCopies.h"
#include "platform/store/StoreFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    mainFile_.reset();
    logFile_.reset();
    needsRewrite_ = false;
    noticedChange_.clear();
    placementFailure_.clear();
    image_.reset();
    imageSize_ = 0;
    placed_.reset();
    logFrames_ = 0;
    savedSinceCheckpoint_ = false;
    inUnit_ = false;
    inTransaction_ = false;
    lost_ = false;
    lastFailure_ = {};
    recorder_.clear();
}

StoreConnection::FileIdentity StoreConnection::identityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return {true,
            quint64(status.st_dev),
            quint64(status.st_ino),
            qint64(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

bool StoreConnection::isWriteAheadLog() const
{
    return journalMode_.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void StoreConnection::rememberFiles()
{
    if (!db_) {
        return;
    }
    placed_.reset();
    mainFile_ = identityOf(path_);
    logFile_.reset();
    if (isWriteAheadLog()) {
        // The log is made by the first read after the switch to it; one is made here, so that
        // the log that is remembered is the one the connection goes on to use.
        StoreError ignored;
        queryInteger(QStringLiteral("SELECT count(*) FROM sqlite_schema"), &ignored);
        logFile_ = identityOf(path_ + QStringLiteral("-wal"));
    }
    refreshImage();
}

void StoreConnection::noteOwnWrite()
{
    if (mainFile_ && mainFile_->exists) {
        const FileIdentity now = identityOf(path_);
        if (now.sameFile(*mainFile_)) {
            mainFile_ = now;
        }
    }
}

bool StoreConnection::writtenOver() const
{
    if (!mainFile_ || !mainFile_->exists) {
        return false;
    }
    const FileIdentity now = identityOf(path_);
    return now.sameFile(*mainFile_) && now != *mainFile_;
}

bool StoreConnection::fileIsAsWritten() const
{
    return mainFile_ && mainFile_->exists && identityOf(path_) == *mainFile_;
}

void StoreConnection::refreshImage()
{
    // Pages that are not in the log come from the file: once another program wrote into it, they
    // would be its pages, not the ones this program saved. The last image is kept then.
    if (!db_ || writtenOver()) {
        return;
    }
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db_, "main", &size, 0);
    if (!bytes) {
        return;
    }
    if (writtenOver()) {
        sqlite3_free(bytes);
        return;
    }
    image_.reset(bytes, [](unsigned char* image) { sqlite3_free(image); });
    imageSize_ = size;
}

QString StoreConnection::changedFile() const
{
    const auto changed = [](const std::optional<FileIdentity>& remembered, const QString& path,
                            bool contentCounts) -> QString {
        if (!remembered || !remembered->exists) {
            return {};
        }
        const FileIdentity now = identityOf(path);
        if (!now.exists) {
            return QStringLiteral("%1 was deleted").arg(path);
        }
        if (now.sameFile(*remembered)) {
            return contentCounts && now != *remembered ? QStringLiteral("%1 was written over").arg(path) : QString();
        }
        return QFileInfo(path).isDir() ? QStringLiteral("%1 was replaced by a folder").arg(path)
                                       : QStringLiteral("%1 was replaced").arg(path);
    };
    if (QString reason = changed(mainFile_, path_, true); !reason.isEmpty()) {
        return reason;
    }
    // The log changes with every save; only which file it is counts.
    return changed(logFile_, path_ + QStringLiteral("-wal"), false);
}

StoreError StoreConnection::noticeChangedFiles()
{
    const QString changed = changedFile();
    if (changed.isEmpty() && !placed_) {
        return {};
    }
    needsRewrite_ = true;
    StoreError refused = StoreError::make(
        StoreErrorCode::fileReplaced,
        QStringLiteral("The store file %1 while the program ran").arg(changed.isEmpty() ? path_ : changed));
    if (placed_) {
        // The copy is at the path already; the store opens it after this unit.
        return refused;
    }
    QString keptAs;
    if (StoreError notPlaced = placeImageAtPath(&keptAs)) {
        placementFailure_ = notPlaced.message;
        refused.message += QStringLiteral("; ") + notPlaced.message;
    } else {
        placementFailure_.clear();
        if (!keptAs.isEmpty()) {
            refused.message += QStringLiteral("; what was put there was kept as %1").arg(keptAs);
            refused.keptAs = keptAs;
        }
    }
    noticedChange_ = changed + (keptAs.isEmpty() ? QString() : QStringLiteral(" (kept as %1)").arg(keptAs));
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
    return StoreCopies::write(path, reinterpret_cast<const char*>(image_.get()), imageSize_);
}

StoreError StoreConnection::placeImageAtPath(QString* keptAs)
{
    keptAs->clear();
    if (!db_) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    const QString log = path_ + QStringLiteral("-wal");
    const QString index = path_ + QStringLiteral("-shm");
    const auto blocked = [](const QString& reason) { return StoreError::make(StoreErrorCode::fileReplaced, reason); };

    // What keeps the store from its path: nothing is written or moved while it stands.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        return blocked(QStringLiteral("the folder %1 cannot be made").arg(folder));
    }
    for (const QString& name : {path_, log, index}) {
        if (QFileInfo(name).isDir()) {
            return blocked(QStringLiteral("%1 is a folder").arg(name));
        }
    }
    // The copy is written whole before anything at the path is touched: while it cannot be (a
    // full disk), what stands there stays as it is.
    const QString copy = StoreCopies::freeName(path_ + QStringLiteral(".rewrite"));
    if (StoreError notWritten = writeImage(copy)) {
        notWritten.code = StoreErrorCode::fileReplaced;
        return notWritten;
    }
    faults_->step(QStringLiteral("the copy is written"));

    // What another program put or wrote at the path is kept; this connection's own file, as it
    // left it, and its own log hold nothing the copy lacks.
    const FileIdentity atPath = identityOf(path_);
    const bool keepFile = atPath.exists && !(mainFile_ && atPath == *mainFile_);
    const FileIdentity atLog = identityOf(log);
    const bool keepLog = atLog.exists && !(logFile_ && atLog.sameFile(*logFile_));
    QString aside;
    if (keepFile || keepLog) {
        aside = StoreCopies::freeName(
            path_ + QStringLiteral(".replaced-")
            + Clock::current().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    }
    const QString logAside = aside + QStringLiteral("-wal");
    const auto encoded = [](const QString& name) { return QFile::encodeName(name); };
    // Kept under a second name first, so that the path holds the file until the copy replaces it
    // in one rename. Where the file system has no hard links, the file is moved aside instead,
    // right before the copy takes its place.
    const bool fileLinked = keepFile && ::link(encoded(path_).constData(), encoded(aside).constData()) == 0;
    const bool logLinked = keepLog && ::link(encoded(log).constData(), encoded(logAside).constData()) == 0;
    if (fileLinked || logLinked) {
        faults_->step(QStringLiteral("what stood at the path is kept under a second name"));
    }
    const auto undo = [&](const QString& reason) {
        if (fileLinked) {
            ::unlink(encoded(aside).constData());
        }
        if (logLinked) {
            ::unlink(encoded(logAside).constData());
        }
        ::unlink(encoded(copy).constData());
        return blocked(reason);
    };
    const auto moveAside = [&](const QString& from, const QString& to) {
        return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
    };
    bool logMoved = false;
    if (keepLog && !logLinked) {
        if (!moveAside(log, logAside)) {
            return undo(QStringLiteral("the file %1 put in place of the store's could not be moved aside to %2 (%3); "
                                       "it is left as it is")
                            .arg(log, logAside, QString::fromLocal8Bit(std::strerror(errno))));
        }
        logMoved = true;
    }
    bool fileMoved = false;
    if (keepFile && !fileLinked) {
        if (!moveAside(path_, aside)) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            if (logMoved) {
                moveAside(logAside, log);
            }
            return undo(QStringLiteral("the file %1 put in place of the store's could not be moved aside to %2 (%3); "
                                       "it is left as it is")
                            .arg(path_, aside, reason));
        }
        fileMoved = true;
    }
    if (logMoved || fileMoved) {
        faults_->step(QStringLiteral("what stood at the path is moved aside"));
    }
    if (!moveAside(copy, path_)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fileMoved) {
            moveAside(aside, path_);
        }
        if (logMoved) {
            moveAside(logAside, log);
        }
        return undo(QStringLiteral("the copy could not be put in place: %1").arg(reason));
    }
    faults_->step(QStringLiteral("the copy is at the path"));
    // The log of another database must not be read with the copy; it is kept under its other name.
    if (logLinked) {
        ::unlink(encoded(log).constData());
        faults_->step(QStringLiteral("the other log is gone from beside the path"));
    }
    placed_ = identityOf(path_);
    if (keepFile) {
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The file %1 put in place of the store's while the program ran was kept as %2")
                        .arg(path_, aside));
    }
    if (keepLog) {
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The file %1 put in place of the store's while the program ran was kept as %2")
                        .arg(log, logAside));
    }
    *keptAs = keepFile ? aside : keepLog ? logAside : QString();
    return {};
}

void StoreConnection::closeWithoutFolding()
{
    if (!db_) {
        return;
    }
    const QString log = path_ + QStringLiteral("-wal");
    const QString index = path_ + QStringLiteral("-shm");
    const std::optional<FileIdentity> ownLog = logFile_;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    if (ownLog && identityOf(log).sameFile(*ownLog)) {
        QFile::remove(log);
    }
    if (QFileInfo(index).isFile()) {
        QFile::remove(index);
    }
}

StoreError StoreConnection::checkpoint(bool wait)
{
    if (!db_ || !isWriteAheadLog()) {
        return {};
    }
    if (writtenOver()) {
        // Folding the log into a file that another program wrote would mix the two databases.
        return StoreError::make(StoreErrorCode::fileReplaced,
                                QStringLiteral("The store file %1 was written over").arg(path_));
    }
    if (!wait) {
        sqlite3_busy_timeout(db_, 0);
    }
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (!wait) {
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
    }
    noteOwnWrite();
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
        *error = lastError(rc);
        error->message += QStringLiteral(" in: ") + sql;
        sqlite3_finalize(statement);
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
    // one into a file written over would mix its pages with the other program's.
    if (StoreError refused = noticeChangedFiles()) {
        return refused;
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
    if (faults_->consume(StoreFaults::Point::commit)) {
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
    savedSinceCheckpoint_ = true;
    lastFailure_ = {};
    *committed = recorder_.take();
    if (!isWriteAheadLog()) {
        noteOwnWrite();
    }
    refreshImage();
    return {};
}

void StoreConnection::rollback()
{
    if (db_ && !sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!isWriteAheadLog()) {
            // Without a log, a rollback writes back into the file what the unit spilled there.
            noteOwnWrite();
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
