#pragma once

#include "app/SettingsEnums.h"
#include "platform/system/NotificationCenter.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace ambrix {

// Which group of settings a "PreferencesChanged" notification is about. The raw values are
// posted as the notification's object.
enum class PreferenceModule {
    sortBy = 0,
    sortOrder = 1,
    layout = 2,
    rearrange = 3,
    browsingStyle = 4,
    background = 5,
    dockStyle = 6,
    systemData = 7,
    backupData = 8,
    hiddenAppsSearch = 9,
};

std::optional<PreferenceModule> preferenceModuleFromRaw(long long raw);

// The layout settings that a restored backup carries ("setting" of a backupData notification).
struct SettingDTO {
    int columns = 7;
    int rows = 5;
    BrowsingStyleType browsingStyle = BrowsingStyleType::paged;

    bool operator==(const SettingDTO&) const = default;
};

// The application's private notification centre and the names posted on it.
class NotificationChannel {
public:
    NotificationChannel() = delete;

    static platform::NotificationCenter& center();

    static const QString preferencesChanged;    // object: PreferenceModule; backupData: userInfo "setting"
    static const QString scanApp;               // no object
    static const QString refreshPreferencesData; // no object
    static const QString refreshPendingIcon;    // userInfo "urls" (QList<QUrl>), "delay" (seconds)
    static const QString missingPages;          // posted on the default centre; nobody listens

    static const QString settingKey; // "setting"
    static const QString urlsKey;    // "urls"
    static const QString delayKey;   // "delay"

    // Posts "PreferencesChanged" with the module as object.
    static void postPreferencesChanged(PreferenceModule module);
    static void postBackupRestored(const SettingDTO& setting);

    // The module of a "PreferencesChanged" notification; none when the object is missing or is
    // not a module.
    static std::optional<PreferenceModule> module(const platform::Notification& notification);
    static std::optional<SettingDTO> setting(const platform::Notification& notification);
};

} // namespace ambrix

Q_DECLARE_METATYPE(ambrix::PreferenceModule)
Q_DECLARE_METATYPE(ambrix::SettingDTO)
