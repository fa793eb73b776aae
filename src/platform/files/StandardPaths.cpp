/*
 * Resolves the user's standard folders from XDG environment variables and the home folder, and for
 * downloads from the user-dirs.dirs file. Each returns a cleaned path, or an empty string when
 * nothing usable is found. fromEnvironment is the shared step: an absolute variable value wins,
 * otherwise a fixed folder under home is used. downloads tries the config file first and falls
 * back to the environment.
 */
#include "platform/files/StandardPaths.h"

#include <QDir>
#include <QFile>

namespace ambrix::platform::StandardPaths {

namespace {
QString clean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString fromEnvironment(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative or empty value is ignored and the default under home is used instead.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return clean(value);
    }
    const QString base = home();
    return base.isEmpty() ? QString() : clean(base + QLatin1Char('/') + fallbackUnderHome);
}
} // namespace

QString home()
{
    return clean(QDir::homePath());
}

QString applicationSupport()
{
    return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString caches()
{
    return fromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString downloadsFromUserDirs(const QByteArray& userDirs, const QString& home)
{
    // Lines are `XDG_DOWNLOAD_DIR="$HOME/Downloads"`; "#" starts a comment; a later line wins,
    // as it does when the shell reads the file.
    QString found;
    for (const QByteArray& rawLine : userDirs.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        static const QByteArray key = QByteArrayLiteral("XDG_DOWNLOAD_DIR=");
        if (!line.startsWith(key)) {
            continue;
        }
        const QByteArray quoted = line.mid(key.size());
        // The value must open with a quote and hold at least one more character.
        if (quoted.size() < 2 || !quoted.startsWith('"')) {
            continue;
        }
        QByteArray value;
        bool closed = false;
        for (qsizetype i = 1; i < quoted.size(); ++i) {
            const char c = quoted.at(i);
            // A backslash takes the next character as it stands, so a\"b gives a"b.
            if (c == '\\' && i + 1 < quoted.size()) {
                value.append(quoted.at(++i));
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value.append(c);
            }
        }
        // A value without its closing quote is skipped.
        if (!closed) {
            continue;
        }
        QString path = QString::fromUtf8(value);
        if (path == QLatin1String("$HOME") || path.startsWith(QLatin1String("$HOME/"))) {
            if (home.isEmpty()) {
                continue;
            }
            // mid(5) drops "$HOME": with home /home/u, "$HOME/Downloads" becomes /home/u/Downloads
            // and "$HOME" alone becomes /home/u.
            path = home + path.mid(5);
        }
        if (QDir::isAbsolutePath(path)) {
            // Each later valid line overwrites an earlier one.
            found = clean(path);
        }
    }
    return found;
}

QString downloads()
{
    const QString base = home();
    const QString config = fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config"));
    if (!config.isEmpty()) {
        QFile file(config + QStringLiteral("/user-dirs.dirs"));
        if (file.open(QIODevice::ReadOnly)) {
            // At most 64 KiB of the file is read.
            const QString named = downloadsFromUserDirs(file.read(64 * 1024), base);
            if (!named.isEmpty()) {
                return named;
            }
        }
    }
    return fromEnvironment("XDG_DOWNLOAD_DIR", QStringLiteral("Downloads"));
}

QString preferences()
{
    const QString config = fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config"));
    // Empty when neither XDG_CONFIG_HOME nor the home folder gives a base.
    return config.isEmpty() ? QString() : config + QStringLiteral("/Ambrix/Preferences");
}

QString temporary()
{
    return clean(QDir::tempPath());
}

} // namespace ambrix::platform::StandardPaths
