#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace ambrix::platform {

// Typed user defaults of one domain, kept as a property-list file in the preferences folder.
// Reads go to the file's current contents (it is read again when it changed on disk), writes
// replace the file atomically. Safe to use from any thread. An absent value, or one of another
// type, reads as the caller's default; a read never writes. A file that exists but cannot be
// read as a dictionary is never overwritten: the first write keeps it aside as
// "<domain>.plist.unreadable-<yyyyMMdd-HHmmss>", logs that at error level and starts a new file.
//
// A write that cannot reach the disk (the folder cannot be made or is not writable, the disk is
// full) is logged at error level with the file and the reason (once, until the reason changes
// or a write succeeds again), is told to the write-failure observer, and is kept: reads see it
// for the rest of the run, and every later write tries to save it again with the rest.
class UserDefaults {
public:
    // The application's own domain ("app.veltrano.Ambrix").
    static UserDefaults& standard();
    // Any other domain: the shared suite, or an emulated domain of the system such as the Dock's.
    static UserDefaults& domain(const QString& name);
    static const QString& applicationDomain();
    // The domain that every application sees (appearance, icon theme…).
    static const QString& globalDomain();

    explicit UserDefaults(const QString& domainName);
    // A domain kept in `folder` in place of the preferences folder (tests, tools).
    UserDefaults(const QString& domainName, const QString& folder);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString domainName() const;
    QString filePath() const;

    std::optional<QVariant> object(const QString& key) const;
    bool contains(const QString& key) const;
    QVariantMap dictionaryRepresentation() const;

    // Only a boolean counts.
    bool boolValue(const QString& key, bool fallback) const;
    // An integer, or a real without a fractional part within range.
    qint64 integerValue(const QString& key, qint64 fallback) const;
    // An integer or a real.
    double doubleValue(const QString& key, double fallback) const;
    QString stringValue(const QString& key, const QString& fallback) const;
    std::optional<QString> optionalString(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    // Any property-list value (map, list, data, date…).
    void setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Called after each write that could not be saved, on the writing thread, outside every lock:
    // the file and the reason. One observer; an empty function removes it.
    using WriteFailureObserver = std::function<void(const QString& path, const QString& reason)>;
    void setWriteFailureObserver(WriteFailureObserver observer);
    // Whether changes made in this run are held in memory only, not yet saved.
    bool hasUnsavedChanges() const;

    // Why `folder` could not be made, in the words the log uses: the part of its path that is a
    // file, or the system's reason why the deepest folder there takes no new one. It only reads
    // the disk: nothing is made.
    static QString folderProblem(const QString& folder);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ambrix::platform
