/*
 * Decides whether the user's folders can be read by trying to open each probed folder as a
 * directory. hasFullDiskAccess passes the probed list to canListAll, and a folder that does not
 * exist counts as readable.
 */
#include "system/PrivacyHelper.h"

#include "platform/files/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace ambrix {

bool PrivacyHelper::hasFullDiskAccess()
{
    return canListAll(probedFolders());
}

QStringList PrivacyHelper::probedFolders()
{
    const QString config = QFileInfo(platform::StandardPaths::preferences()).absolutePath();
    QStringList folders{platform::StandardPaths::home(), platform::StandardPaths::applicationSupport(),
                        platform::StandardPaths::caches()};
    // preferences() is <config>/Ambrix/Preferences: the configuration folder is two levels up.
    folders.insert(1, QDir::cleanPath(config + QStringLiteral("/..")));
    // Drops any empty path the standard locations return.
    folders.removeAll(QString());
    return folders;
}

bool PrivacyHelper::canListAll(const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (!QFileInfo::exists(folder)) {
            continue;
        }
        // opendir fails on an existing folder that cannot be read, and the first such folder
        // decides the answer. The handle is closed at once because only the open matters.
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (dir == nullptr) {
            return false;
        }
        ::closedir(dir);
    }
    return true;
}

} // namespace ambrix
