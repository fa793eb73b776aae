/*
 * Writes, reads and removes an XDG autostart desktop entry for the application, and provides an
 * in-memory stand-alone double of the same service for tests. registerItem builds the text with
 * entryText, which escapes the name and builds Exec through execValue (quotedArgument for each
 * part, joined by spaces, then escapedString), and saves it through QSaveFile. status re-reads the
 * file and looks up keys of the [Desktop Entry] group only, through entryValue. unregisterItem
 * deletes the file. FakeLoginItem appends each call's name to `calls`, and switches its status
 * only when no failure was set.
 */
#include "platform/system/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace ambrix::platform {

namespace {

// The characters that make the desktop entry rules ask for a quoted argument.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The escapes of a string value in a desktop entry file.
QString escapedString(const QString& value)
{
    // Only these four characters are escaped; every other character, quotes included, is copied as
    // is.
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// The value of `key` in the [Desktop Entry] group, none when absent.
std::optional<QString> entryValue(const QString& text, const QString& key)
{
    bool inGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return std::nullopt;
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString entryPath, QString name, QString executable, QStringList arguments)
    : entryPath_(std::move(entryPath))
    , name_(std::move(name))
    , executable_(std::move(executable))
    , arguments_(std::move(arguments))
{
}

QString AutostartLoginItem::autostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored: XDG_CONFIG_HOME="cfg" gives ~/.config/autostart, and "/tmp/x/"
    // gives "/tmp/x/autostart" after cleanPath.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config) + QStringLiteral("/autostart");
}

QString AutostartLoginItem::quotedArgument(const QString& argument)
{
    QString quoted = argument;
    // An empty argument must be quoted too, or it would vanish from the command line: "" becomes a
    // pair of double quotes. For example, `a b` becomes `"a b"`, and `a\b` becomes `"a\\b"`.
    if (argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved)) {
        quoted.clear();
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
                quoted += QLatin1Char('\\');
            }
            quoted += c;
        }
        quoted += QLatin1Char('"');
    }
    // A lone "%" would start a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString AutostartLoginItem::execValue(const QString& executable, const QStringList& arguments)
{
    QStringList parts{quotedArgument(executable)};
    for (const QString& argument : arguments) {
        parts.append(quotedArgument(argument));
    }
    // Escaping comes after quoting, so a backslash is doubled twice. The argument a\b ends up with
    // four backslashes in the file: two from quotedArgument, then each doubled by escapedString.
    return escapedString(parts.join(QLatin1Char(' ')));
}

QString AutostartLoginItem::entryText() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapedString(name_), execValue(executable_, arguments_));
}

LoginItemStatus AutostartLoginItem::status() const
{
    QFile file(entryPath_);
    if (!file.exists()) {
        return LoginItemStatus::notRegistered;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return LoginItemStatus::notFound;
    }
    // Only the first MiB of the file is read. A file without Exec, or with an empty Exec, counts
    // as notFound rather than notRegistered.
    const QString text = QString::fromUtf8(file.read(1024 * 1024));
    const std::optional<QString> exec = entryValue(text, QStringLiteral("Exec"));
    if (!exec || exec->isEmpty()) {
        return LoginItemStatus::notFound;
    }
    // A missing key compares unequal to "true" and "false", so an entry without Hidden or
    // X-GNOME-Autostart-enabled counts as enabled.
    const bool hidden = entryValue(text, QStringLiteral("Hidden")) == QStringLiteral("true");
    const bool switchedOff = entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false");
    return hidden || switchedOff ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
}

std::optional<QString> AutostartLoginItem::registerItem()
{
    // Creates every missing parent folder, so the first registration works even when the autostart
    // folder does not exist yet.
    if (!QDir().mkpath(QFileInfo(entryPath_).absolutePath())) {
        return QStringLiteral("The folder of %1 could not be created.").arg(entryPath_);
    }
    QSaveFile file(entryPath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    file.write(entryText().toUtf8());
    // With QSaveFile, the text goes to a temporary file that only replaces the entry on commit. A
    // failed write makes commit fail and leaves any earlier entry as it was.
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

std::optional<QString> AutostartLoginItem::unregisterItem()
{
    QFile file(entryPath_);
    // A missing file counts as success, so unregistering twice gives no error.
    if (!file.exists() || file.remove()) {
        return std::nullopt;
    }
    return file.errorString();
}

std::optional<QString> FakeLoginItem::registerItem()
{
    // The call is recorded before the failure check, so tests see failed attempts in `calls` too.
    calls.append(QStringLiteral("register"));
    if (registerError_) {
        // On failure the status stays as it was.
        return registerError_;
    }
    status_ = afterRegister_;
    return std::nullopt;
}

std::optional<QString> FakeLoginItem::unregisterItem()
{
    calls.append(QStringLiteral("unregister"));
    if (unregisterError_) {
        return unregisterError_;
    }
    status_ = LoginItemStatus::notRegistered;
    return std::nullopt;
}

} // namespace ambrix::platform
