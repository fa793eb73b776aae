#pragma once

#include <QStringList>

namespace ambrix {

// Whether the launcher may read the folders that the uninstaller searches for an application's
// related files.
//
// Linux has no Full Disk Access permission: the answer is true unless one of those folders
// exists but cannot be listed, as inside a sandbox that hides the user's data.
class PrivacyHelper {
public:
    static bool hasFullDiskAccess();
    // The folders checked: the home folder and the XDG configuration, data and cache folders.
    static QStringList probedFolders();
    // False when one of `folders` exists but cannot be listed; true otherwise.
    static bool canListAll(const QStringList& folders);
};

} // namespace ambrix
