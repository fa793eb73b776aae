#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace ambrix {

// One found file or folder of an application being uninstalled.
struct AppUninstallItem {
    enum class Kind { application, folder, file };

    // Declared in this order; the window orders the sections by displayRank instead.
    enum class Category {
        application,
        appSupport,
        cache,
        sandbox,
        groupContainer,
        httpStorage,
        log,
        crashLog,
        webKit,
        appScript,
        preference,
        savedState,
        launchAgent,
        aliasFile,
        unknown,
    };

    QUuid id;
    QUrl url;
    QString name;
    QString displayPath;
    qint64 size = 0;
    Kind kind = Kind::file;
    Category category = Category::unknown;

    QString path() const { return url.toLocalFile(); }

    // The localized section title ("Application Support"…).
    static QString title(Category category);
    // The case name as log lines print it ("appSupport", "folder").
    static QString caseName(Category category);
    static QString caseName(Kind kind);
    // The window's section order: application, appSupport, cache, sandbox, groupContainer,
    // preference, savedState, httpStorage, webKit, log, crashLog, appScript, launchAgent,
    // aliasFile, unknown.
    static int displayRank(Category category);
};

inline size_t qHash(AppUninstallItem::Category category, size_t seed = 0)
{
    return ::qHash(int(category), seed);
}

// The error of a failed move, in the terms the log lines print.
struct UninstallError {
    QString domain;
    int code = 0;
    QString description;
    // The file-path and URL entries of the error's details; empty prints as "nil".
    QString filePath;
    QString urlPath;
    struct Underlying {
        QString domain;
        int code = 0;
        QString description;
    };
    std::optional<Underlying> underlying;

    static inline const QString posixDomain = QStringLiteral("NSPOSIXErrorDomain");
    // An error of the POSIX domain for an errno, described by strerror.
    static UninstallError posix(int code, const QString& path);
    // The error as the uninstall log lines write it, each field after a space: domain, code,
    // description, file path and URL ("nil" when empty), then the underlying error when there
    // is one.
    QString logFields() const;
};

// An item that was not moved, with the error of its last attempt.
struct AppUninstallFailure {
    AppUninstallItem item;
    UninstallError error;
};

} // namespace ambrix
