/*
 * Keeps one process-wide notification centre with the names posted on it, plus typed helpers that
 * pack a preference module or a restored SettingDTO into a notification and unpack them again.
 * Posters go through center(). Readers compare the stored QVariant's metatype with the expected
 * type before taking the value, so a notification carrying anything else gives an empty optional
 * instead of a default-built value.
 */
#include "app/NotificationChannel.h"

#include <QVariant>

namespace ambrix {

const QString NotificationChannel::preferencesChanged = QStringLiteral("PreferencesChanged");
const QString NotificationChannel::scanApp = QStringLiteral("ScanApp");
const QString NotificationChannel::refreshPreferencesData = QStringLiteral("RefreshPreferencesData");
const QString NotificationChannel::refreshPendingIcon = QStringLiteral("RefreshPendingIcon");
const QString NotificationChannel::missingPages = QStringLiteral("MissingPages");
const QString NotificationChannel::settingKey = QStringLiteral("setting");
const QString NotificationChannel::urlsKey = QStringLiteral("urls");
const QString NotificationChannel::delayKey = QStringLiteral("delay");

std::optional<PreferenceModule> preferenceModuleFromRaw(long long raw)
{
    // Accepts 0 through 9, the raw values of PreferenceModule; -1 or 10 give none.
    if (raw < 0 || raw > 9) {
        return std::nullopt;
    }
    return static_cast<PreferenceModule>(raw);
}

platform::NotificationCenter& NotificationChannel::center()
{
    // Built on the first call and never deleted, so the reference stays valid even during static
    // destruction at exit.
    static auto* center = new platform::NotificationCenter;
    return *center;
}

void NotificationChannel::postPreferencesChanged(PreferenceModule module)
{
    center().post(preferencesChanged, QVariant::fromValue(module));
}

void NotificationChannel::postBackupRestored(const SettingDTO& setting)
{
    // The object is backupData, as for any module change; the layout settings travel in userInfo
    // under settingKey, where setting() reads them back.
    center().post(preferencesChanged, QVariant::fromValue(PreferenceModule::backupData),
                  QVariantMap{{settingKey, QVariant::fromValue(setting)}});
}

std::optional<PreferenceModule> NotificationChannel::module(const platform::Notification& notification)
{
    if (notification.object.metaType() != QMetaType::fromType<PreferenceModule>()) {
        return std::nullopt;
    }
    return notification.object.value<PreferenceModule>();
}

std::optional<SettingDTO> NotificationChannel::setting(const platform::Notification& notification)
{
    const QVariant value = notification.userInfo.value(settingKey);
    if (value.metaType() != QMetaType::fromType<SettingDTO>()) {
        return std::nullopt;
    }
    return value.value<SettingDTO>();
}

} // namespace ambrix
