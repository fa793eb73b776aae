/*
 * Gathers machine and system descriptions through a FileReader, which is either readSystemFile
 * over the real files or one supplied by tests. Every value passes through systemValueString() or
 * the os-release parser, and any file that cannot be read or yields nothing simply drops its part.
 * systemInfoString() joins the hardware model and processor name, then appends the version string,
 * which always has at least "Version Linux".
 */
#include "app/SystemInfo.h"

#include <QFile>
#include <QStringList>

namespace ambrix {

namespace {

// System files are small; more than this is not a value we want.
constexpr qint64 maxSystemFileSize = 1024 * 1024;

std::optional<QByteArray> readSystemFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives none, and each caller then leaves that value out.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Files under /proc and /sys report size 0, so read until the end rather than by size.
    QByteArray data = file.read(maxSystemFileSize);
    // A read error gives none rather than partial data. A file longer than the limit is cut to its
    // first megabyte.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return data;
}

// One value of an os-release file: KEY=value, KEY="value" or KEY='value'.
std::optional<QString> osReleaseValue(const QString& text, const QString& key)
{
    const QStringList lines = text.split(u'\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        // The key is matched at the start of the trimmed line, so "KEY =value" with a blank before
        // the sign does not match.
        if (!line.startsWith(key + u'=')) {
            continue;
        }
        QString value = line.mid(key.size() + 1);
        // Quotes are removed only when both ends carry the same mark. For example, NAME="A \"B\""
        // yields A "B". A value opening with one mark and closing with the other is kept as
        // written.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
            value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        value = value.trimmed();
        // An empty value does not end the search; a later line with the same key can still supply
        // one.
        if (!value.isEmpty()) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

SystemInfo::SystemInfo() : reader_(readSystemFile) {}

SystemInfo::SystemInfo(FileReader reader) : reader_(std::move(reader)) {}

std::optional<QString> SystemInfo::systemValueString(const QByteArray& bytes)
{
    // Only the bytes before the first zero byte count, so "abc\0def" gives "abc".
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray value = zero < 0 ? bytes : bytes.left(zero);
    const QString text = QString::fromUtf8(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> SystemInfo::readValue(const QString& path) const
{
    // Without a reader every value is none.
    const std::optional<QByteArray> bytes = reader_ ? reader_(path) : std::nullopt;
    if (!bytes) {
        return std::nullopt;
    }
    return systemValueString(*bytes);
}

std::optional<QString> SystemInfo::hardwareModel() const
{
    return readValue(QString::fromLatin1(productNamePath));
}

std::optional<QString> SystemInfo::processorName() const
{
    const std::optional<QByteArray> bytes = reader_ ? reader_(QString::fromLatin1(cpuInfoPath)) : std::nullopt;
    if (!bytes) {
        return std::nullopt;
    }
    // The first "model name : ..." line; every processor repeats it.
    const QList<QByteArray> lines = bytes->split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The key is compared after trimming, so a tab before the colon still matches. A matching
        // line with an empty value is passed over and the search goes on.
        if (colon < 0 || line.left(colon).trimmed() != "model name") {
            continue;
        }
        if (std::optional<QString> value = systemValueString(line.mid(colon + 1))) {
            return value;
        }
    }
    return std::nullopt;
}

QString SystemInfo::operatingSystemVersionString() const
{
    std::optional<QString> prettyName;
    // The first file that yields a PRETTY_NAME wins. With neither, the text reads "Version Linux",
    // and a kernel release R makes it "Version Linux (R)".
    for (const char* path : {osReleasePath, osReleaseFallbackPath}) {
        if (const std::optional<QByteArray> bytes = reader_ ? reader_(QString::fromLatin1(path)) : std::nullopt) {
            prettyName = osReleaseValue(QString::fromUtf8(*bytes), QStringLiteral("PRETTY_NAME"));
            if (prettyName) {
                break;
            }
        }
    }
    QString result = QStringLiteral("Version ") + prettyName.value_or(QStringLiteral("Linux"));
    if (const std::optional<QString> kernel = readValue(QString::fromLatin1(kernelReleasePath))) {
        result += QStringLiteral(" (") + *kernel + u')';
    }
    return result;
}

QString SystemInfo::systemInfoString() const
{
    QStringList parts;
    for (const std::optional<QString>& value : {hardwareModel(), processorName()}) {
        if (value) {
            parts.append(*value);
        }
    }
    const QString machine = parts.join(u' ');
    const QString version = operatingSystemVersionString();
    // For example, a model "M" with no processor name gives "M Version …".
    return machine.isEmpty() ? version : machine + u' ' + version;
}

QString systemInfoString()
{
    // Builds a fresh SystemInfo over the real files on each call.
    return SystemInfo().systemInfoString();
}

} // namespace ambrix
