/*
 * Lexical helpers for path strings. standardized() makes a path absolute and folds it with
 * QDir::cleanPath. The others compare paths or split the last component by plain string tests.
 */
#include "platform/files/BundlePaths.h"

#include <QDir>

namespace ambrix::platform::BundlePaths {

QString standardized(const QString& path)
{
    if (path.isEmpty()) {
        return {};
    }
    // With a current folder of "/home/u", "a/../b" becomes "/home/u/a/../b" and then "/home/u/b".
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QString clean = QDir::cleanPath(absolute);
    // The parent of the root is the root.
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../"))) {
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    }
    return clean;
}

QString standardized(const QUrl& url)
{
    return url.isLocalFile() ? standardized(url.toLocalFile()) : QString();
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    if (path == folder) {
        return true;
    }
    if (folder.isEmpty()) {
        return false;
    }
    // A folder given with a trailing "/", such as "/", needs only the prefix test.
    if (folder.endsWith(QLatin1Char('/'))) {
        return path.startsWith(folder);
    }
    // For "/a/b/c" inside "/a/b", the character at index 4 is "/", which the test requires.
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

QString lastComponent(const QString& path)
{
    QString trimmed = path;
    // Stops at one character, so "/" itself stays "/".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || trimmed == QLatin1String("/")) {
        return trimmed;
    }
    return trimmed.mid(slash + 1);
}

QString pathExtension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot index of -1 means no dot, and 0 means a leading dot; both give no extension.
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1);
}

QStringView deletingApplicationExtension(QStringView name)
{
    const QLatin1String extension(".app");
    if (name.size() <= extension.size() || !name.endsWith(extension, Qt::CaseSensitive)) {
        return name;
    }
    return name.chopped(extension.size());
}

QUrl fileUrl(const QString& path, bool isDirectory)
{
    QString spelled = path;
    if (isDirectory && !spelled.endsWith(QLatin1Char('/'))) {
        spelled += QLatin1Char('/');
    }
    return QUrl::fromLocalFile(spelled);
}

} // namespace ambrix::platform::BundlePaths
