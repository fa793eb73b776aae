#pragma once

#include "app/SystemInfo.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ambrix {

class LauncherWindow;

// Opens web addresses from the launcher: the launcher is hidden first and the address opens
// once it has gone. Only http and https addresses are opened.
struct UrlOpener {
    std::function<LauncherWindow&()> launcher;
    std::function<bool(const QUrl&)> open;

    // The shared launcher and the desktop's browser.
    static UrlOpener standard();
};

void openURLHidingLauncher(const QString& address, const UrlOpener& opener = UrlOpener::standard());

// The feedback form: a web form whose "System version" field is filled in from here.
struct FeedbackForm {
    // The defaults key of the form's address.
    static const QString addressKey;
    static const QString defaultAddress;
    static const QString systemVersionItemName;

    // The form's address: the setting, or the default when the setting is empty.
    static QString address();
    // "<system> Ambrix <short>(<build>)".
    static QString systemVersionValue(const QString& systemInfo, const QString& shortVersion,
                                      const QString& buildVersion);
    // The address with its query replaced by the one prefilled item; none when the address
    // does not parse or is not a web address.
    static std::optional<QUrl> url(const QString& address, const QString& value);
};

// Opens the form prefilled with the description of `system` (the machine's own by default).
void openFeedbackForm(const UrlOpener& opener = UrlOpener::standard(), const SystemInfo& system = SystemInfo());

} // namespace ambrix
