#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace ambrix::test {

// Points HOME, the XDG folders and TMPDIR into `root`, creating them, so that nothing a test or a
// benchmark does reads or writes the user's own settings, data, caches, downloads or logs.
inline void useTemporaryHome(const QString& root)
{
    const QString home = root + QStringLiteral("/home");
    const QString runtime = root + QStringLiteral("/runtime");
    const QStringList folders = {home, home + QStringLiteral("/.local/share"), home + QStringLiteral("/.config"),
                                 home + QStringLiteral("/.cache"), home + QStringLiteral("/Downloads"), runtime};
    for (const QString& folder : folders) {
        QDir().mkpath(folder);
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", folders[1].toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folders[2].toLocal8Bit());
    qputenv("XDG_CACHE_HOME", folders[3].toLocal8Bit());
    qputenv("XDG_DOWNLOAD_DIR", folders[4].toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("TMPDIR", root.toLocal8Bit());
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
}

} // namespace ambrix::test
