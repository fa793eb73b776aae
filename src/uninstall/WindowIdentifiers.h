#pragma once

#include <QString>

namespace ambrix {

// The identifiers that the uninstall and permissions windows carry as their object name; the
// application delegate finds them by it to move them between window levels.
namespace WindowIdentifier {
inline const QString uninstall = QStringLiteral("UninstallWindow");
inline const QString permissions = QStringLiteral("PermissionsWindow");
} // namespace WindowIdentifier

} // namespace ambrix
