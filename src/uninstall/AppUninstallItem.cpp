/*
 * Maps an uninstall item's category and kind to their display and log forms, gives each category
 * its section rank, and builds and formats the error records that the uninstall log lines print.
 * Each switch covers every enumerator. The value after a switch is reached only for a value
 * outside the enumeration.
 */
#include "uninstall/AppUninstallItem.h"

#include <QCoreApplication>

#include <cstring>

namespace ambrix {

// Titles are looked up in the "Uninstall" translation context, so a translation must use that
// context to replace them.
QString AppUninstallItem::title(Category category)
{
    switch (category) {
    case Category::application: return QCoreApplication::translate("Uninstall", "Application Files");
    case Category::appSupport: return QCoreApplication::translate("Uninstall", "Application Support");
    case Category::cache: return QCoreApplication::translate("Uninstall", "Caches");
    case Category::sandbox: return QCoreApplication::translate("Uninstall", "Sandbox");
    case Category::groupContainer: return QCoreApplication::translate("Uninstall", "Group Containers");
    case Category::httpStorage: return QCoreApplication::translate("Uninstall", "HTTP Storage");
    case Category::log: return QCoreApplication::translate("Uninstall", "Logs");
    case Category::crashLog: return QCoreApplication::translate("Uninstall", "Crash Logs");
    case Category::webKit: return QCoreApplication::translate("Uninstall", "WebKit Data");
    case Category::appScript: return QCoreApplication::translate("Uninstall", "Application Scripts");
    case Category::preference: return QCoreApplication::translate("Uninstall", "Preferences");
    case Category::savedState: return QCoreApplication::translate("Uninstall", "Saved State");
    case Category::launchAgent: return QCoreApplication::translate("Uninstall", "Launch Items");
    case Category::aliasFile: return QCoreApplication::translate("Uninstall", "Alias File");
    case Category::unknown: return QCoreApplication::translate("Uninstall", "Other Files");
    }
    return {};
}

// These spellings match the enumerator names exactly and are written into log lines, so renaming
// one changes the log output.
QString AppUninstallItem::caseName(Category category)
{
    switch (category) {
    case Category::application: return QStringLiteral("application");
    case Category::appSupport: return QStringLiteral("appSupport");
    case Category::cache: return QStringLiteral("cache");
    case Category::sandbox: return QStringLiteral("sandbox");
    case Category::groupContainer: return QStringLiteral("groupContainer");
    case Category::httpStorage: return QStringLiteral("httpStorage");
    case Category::log: return QStringLiteral("log");
    case Category::crashLog: return QStringLiteral("crashLog");
    case Category::webKit: return QStringLiteral("webKit");
    case Category::appScript: return QStringLiteral("appScript");
    case Category::preference: return QStringLiteral("preference");
    case Category::savedState: return QStringLiteral("savedState");
    case Category::launchAgent: return QStringLiteral("launchAgent");
    case Category::aliasFile: return QStringLiteral("aliasFile");
    case Category::unknown: return QStringLiteral("unknown");
    }
    return {};
}

// Uses the same spelling rule as the category names: each Kind prints as its enumerator name.
QString AppUninstallItem::caseName(Kind kind)
{
    switch (kind) {
    case Kind::application: return QStringLiteral("application");
    case Kind::folder: return QStringLiteral("folder");
    case Kind::file: return QStringLiteral("file");
    }
    return {};
}

// The rank differs from declaration order. For example, preference (declared eleventh) ranks 5,
// ahead of httpStorage (declared sixth), which ranks 7. The ranks run from 0 to 14 with no gaps or
// repeats.
int AppUninstallItem::displayRank(Category category)
{
    switch (category) {
    case Category::application: return 0;
    case Category::appSupport: return 1;
    case Category::cache: return 2;
    case Category::sandbox: return 3;
    case Category::groupContainer: return 4;
    case Category::preference: return 5;
    case Category::savedState: return 6;
    case Category::httpStorage: return 7;
    case Category::webKit: return 8;
    case Category::log: return 9;
    case Category::crashLog: return 10;
    case Category::appScript: return 11;
    case Category::launchAgent: return 12;
    case Category::aliasFile: return 13;
    case Category::unknown: return 14;
    }
    // A value outside the enumeration sorts with unknown, last.
    return 14;
}

// Leaves urlPath and underlying unset, so the log prints "url=nil" and no underlying fields.
UninstallError UninstallError::posix(int code, const QString& path)
{
    UninstallError error;
    error.domain = posixDomain;
    error.code = code;
    // strerror's buffer may be reused by a later call, so its text is copied into a QString at
    // once, decoded from the local 8-bit encoding.
    error.description = QString::fromLocal8Bit(std::strerror(code));
    error.filePath = path;
    return error;
}

QString UninstallError::logFields() const
{
    // Each field starts with a space, so the result can be appended straight after a message.
    // Example: code 2 with filePath "/tmp/a" and no URL ends in " code=2 description=…
    // filePath=/tmp/a url=nil".
    QString fields = QStringLiteral(" domain=") + domain + QStringLiteral(" code=") + QString::number(code)
        + QStringLiteral(" description=") + description + QStringLiteral(" filePath=")
        + (filePath.isEmpty() ? QStringLiteral("nil") : filePath) + QStringLiteral(" url=")
        + (urlPath.isEmpty() ? QStringLiteral("nil") : urlPath);
    // The underlying error's domain, code and description are appended only when one is set. It
    // has no path fields.
    if (underlying) {
        fields += QStringLiteral(" underlyingDomain=") + underlying->domain + QStringLiteral(" underlyingCode=")
            + QString::number(underlying->code) + QStringLiteral(" underlyingDescription=") + underlying->description;
    }
    return fields;
}

} // namespace ambrix
