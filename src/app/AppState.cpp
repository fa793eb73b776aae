/*
 * Maps each setting to one key of a UserDefaults store through a few typed helpers. Every getter
 * reads the store afresh with its own fallback, and every setter writes and then emits
 * settingChanged with the key. Enum settings are stored as integers and decoded back, and any
 * integer that names no case gives the fallback. Column and row counts are clamped when read, not
 * when written. Failed saves reach the write-failure observer that the constructor installs on the
 * store, which emits settingsCouldNotBeSaved at most once per object.
 */
#include "app/AppState.h"

#include "platform/defaults/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace ambrix {

const QString AppState::Keys::isFirstLaunch = QStringLiteral("IsFirstLaunch");
const QString AppState::Keys::iconGrid = QStringLiteral("IconGrid");
const QString AppState::Keys::columnsPerPage = QStringLiteral("columns");
const QString AppState::Keys::rowsPerPage = QStringLiteral("rows");
const QString AppState::Keys::browsingStyle = QStringLiteral("ViewMode");
const QString AppState::Keys::showMenubarIcon = QStringLiteral("ShowMenubarIcon");
const QString AppState::Keys::showDockIcon = QStringLiteral("ShowDockIcon");
const QString AppState::Keys::isHideDock = QStringLiteral("IsFullScreen");
const QString AppState::Keys::appIcon = QStringLiteral("AppIcon");
const QString AppState::Keys::hotCorner = QStringLiteral("HotCorner");
const QString AppState::Keys::trackpadGesture = QStringLiteral("TrackpadGesture");
const QString AppState::Keys::enableF4Shortcut = QStringLiteral("EnableF4Shortcut");
const QString AppState::Keys::showOn = QStringLiteral("LaunchShowOn");
const QString AppState::Keys::returnToHome = QStringLiteral("ReturnToHome");
const QString AppState::Keys::sortBy = QStringLiteral("SortBy");
const QString AppState::Keys::sortOrder = QStringLiteral("SortOrder");
const QString AppState::Keys::lastHiddenTime = QStringLiteral("LastHiddenTime");
const QString AppState::Keys::showHiddenAppsInSearch = QStringLiteral("ShowHiddenAppsInSearch");
const QString AppState::Keys::backgroundType = QStringLiteral("BackgroundType");
const QString AppState::Keys::isBlurWallpaper = QStringLiteral("IsBlurWallpaper");
const QString AppState::Keys::glassMaterial = QStringLiteral("GlassMaterial");
const QString AppState::Keys::enableCrashReporting = QStringLiteral("EnableCrashReporting");
const QString AppState::Keys::disabledDefaultAppDirectoryPaths = QStringLiteral("DisabledDefaultAppDirectoryPaths");

AppState& AppState::shared()
{
    // Created on the first call and never deleted here, so the returned reference stays valid
    // until the process exits.
    static AppState* state = new AppState(platform::UserDefaults::standard());
    return *state;
}

AppState::AppState(platform::UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults)
{
    // Every writer of these defaults is heard (the shortcut's keys too), not only this object's
    // setters. The defaults outlive this object; the guard makes a late failure a no-op.
    defaults_.setWriteFailureObserver([self = QPointer<AppState>(this)](const QString& path, const QString& reason) {
        // exchange(true) returns the previous flag, so only the first failure emits, even when
        // failures from several threads race.
        if (self && !self->unsavedReported_.exchange(true)) {
            emit self->settingsCouldNotBeSaved(path, reason);
        }
    });
}

// enumFromRaw gives an empty optional for a value that names no case, and value_or substitutes the
// fallback. Nothing is written back, so the stray value stays stored.
template <typename E> E AppState::readEnum(const QString& key, E fallback) const
{
    // Only a whole number can name a case; -1 names none, like every other stray value.
    return enumFromRaw<E>(defaults_.integerValue(key, -1)).value_or(fallback);
}

template <typename E> void AppState::writeEnum(const QString& key, E value)
{
    // Goes through writeInt, so an enum write stores the underlying integer and emits
    // settingChanged like any other write.
    writeInt(key, static_cast<qint64>(value));
}

bool AppState::readBool(const QString& key, bool fallback) const
{
    return defaults_.boolValue(key, fallback);
}

void AppState::writeBool(const QString& key, bool value)
{
    defaults_.setBool(key, value);
    // Emitted unconditionally after the store call, including when the save failed. Failures are
    // reported only through the observer set in the constructor.
    emit settingChanged(key);
}

qint64 AppState::readInt(const QString& key, qint64 fallback) const
{
    return defaults_.integerValue(key, fallback);
}

void AppState::writeInt(const QString& key, qint64 value)
{
    defaults_.setInteger(key, value);
    emit settingChanged(key);
}

// Reads true while the key is absent.
bool AppState::isFirstLaunch() const { return readBool(Keys::isFirstLaunch, true); }
void AppState::setIsFirstLaunch(bool value) { writeBool(Keys::isFirstLaunch, value); }

IconGridLayout AppState::iconGrid() const { return readEnum(Keys::iconGrid, IconGridLayout::grid7x5); }

// Clamps in 64 bits before narrowing, so an out-of-range stored value cannot wrap on the cast. For
// example, 2 gives 4, 9 gives 9, and 5000000000 gives 15 rather than a truncated int.
int AppState::clampedGridDimension(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, minimumGridDimension, maximumGridDimension));
}

int AppState::columnsPerPage() const { return clampedGridDimension(readInt(Keys::columnsPerPage, 7)); }
// Stores the value as given. A 30 written here stays 30 in the defaults but reads back as 15
// through the clamp.
void AppState::setColumnsPerPage(int value) { writeInt(Keys::columnsPerPage, value); }

int AppState::rowsPerPage() const { return clampedGridDimension(readInt(Keys::rowsPerPage, 5)); }
void AppState::setRowsPerPage(int value) { writeInt(Keys::rowsPerPage, value); }

BrowsingStyleType AppState::browsingStyle() const { return readEnum(Keys::browsingStyle, BrowsingStyleType::paged); }
void AppState::setBrowsingStyle(BrowsingStyleType value) { writeEnum(Keys::browsingStyle, value); }

bool AppState::showMenubarIcon() const { return readBool(Keys::showMenubarIcon, true); }
void AppState::setShowMenubarIcon(bool value) { writeBool(Keys::showMenubarIcon, value); }

// This class has no setter for this key; while the key is absent it reads true.
bool AppState::showDockIcon() const { return readBool(Keys::showDockIcon, true); }

bool AppState::isHideDock() const { return readBool(Keys::isHideDock, false); }
void AppState::setIsHideDock(bool value) { writeBool(Keys::isHideDock, value); }

AppIconType AppState::appIcon() const
{
    // Decoded through appIconTypeFromRaw rather than readEnum, with the same -1 for an absent key.
    // A value that names no icon reads as ambrix.
    return appIconTypeFromRaw(readInt(Keys::appIcon, -1)).value_or(AppIconType::ambrix);
}
void AppState::setAppIcon(AppIconType value) { writeInt(Keys::appIcon, static_cast<qint64>(value)); }

HotCorner AppState::hotCorner() const { return readEnum(Keys::hotCorner, HotCorner::off); }
void AppState::setHotCorner(HotCorner value) { writeEnum(Keys::hotCorner, value); }

TrackpadType AppState::trackpadGesture() const { return readEnum(Keys::trackpadGesture, TrackpadType::four); }
void AppState::setTrackpadGesture(TrackpadType value) { writeEnum(Keys::trackpadGesture, value); }

bool AppState::enableF4Shortcut() const { return readBool(Keys::enableF4Shortcut, false); }
void AppState::setEnableF4Shortcut(bool value) { writeBool(Keys::enableF4Shortcut, value); }

ShowOnType AppState::showOn() const { return readEnum(Keys::showOn, ShowOnType::primary); }
void AppState::setShowOn(ShowOnType value) { writeEnum(Keys::showOn, value); }

ReturnToHome AppState::returnToHome() const { return readEnum(Keys::returnToHome, ReturnToHome::after5Min); }
void AppState::setReturnToHome(ReturnToHome value) { writeEnum(Keys::returnToHome, value); }

SortByType AppState::sortBy() const { return readEnum(Keys::sortBy, SortByType::custom); }
void AppState::setSortBy(SortByType value) { writeEnum(Keys::sortBy, value); }

SortOrderType AppState::sortOrder() const { return readEnum(Keys::sortOrder, SortOrderType::ascending); }
void AppState::setSortOrder(SortOrderType value) { writeEnum(Keys::sortOrder, value); }

double AppState::lastHiddenTime() const { return defaults_.doubleValue(Keys::lastHiddenTime, 0.0); }
// Stored as a double, so it bypasses the integer helpers and emits settingChanged itself.
void AppState::setLastHiddenTime(double value)
{
    defaults_.setDouble(Keys::lastHiddenTime, value);
    emit settingChanged(Keys::lastHiddenTime);
}

bool AppState::showHiddenAppsInSearch() const { return readBool(Keys::showHiddenAppsInSearch, false); }
void AppState::setShowHiddenAppsInSearch(bool value) { writeBool(Keys::showHiddenAppsInSearch, value); }

BackgroundType AppState::backgroundType() const { return readEnum(Keys::backgroundType, BackgroundType::wallpaper); }
void AppState::setBackgroundType(BackgroundType value) { writeEnum(Keys::backgroundType, value); }

bool AppState::isBlurWallpaper() const { return readBool(Keys::isBlurWallpaper, true); }
void AppState::setIsBlurWallpaper(bool value) { writeBool(Keys::isBlurWallpaper, value); }

GlassMaterial AppState::glassMaterial() const { return readEnum(Keys::glassMaterial, GlassMaterial::ultraThin); }
void AppState::setGlassMaterial(GlassMaterial value) { writeEnum(Keys::glassMaterial, value); }

bool AppState::enableCrashReporting() const { return readBool(Keys::enableCrashReporting, true); }
void AppState::setEnableCrashReporting(bool value) { writeBool(Keys::enableCrashReporting, value); }

// The raw stored text, empty when absent. disabledDefaultAppDirectoryPaths decodes it.
QString AppState::disabledDefaultAppDirectoryPathsValue() const
{
    return defaults_.stringValue(Keys::disabledDefaultAppDirectoryPaths, QString());
}

void AppState::setDisabledDefaultAppDirectoryPathsValue(const QString& value)
{
    defaults_.setString(Keys::disabledDefaultAppDirectoryPaths, value);
    emit settingChanged(Keys::disabledDefaultAppDirectoryPaths);
}

QStringList AppState::disabledDefaultAppDirectoryPaths() const
{
    // Text that is not valid JSON gives a null document. A null document is not an array, so it
    // reads as an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(disabledDefaultAppDirectoryPathsValue().toUtf8());
    if (!document.isArray()) {
        return {};
    }
    QStringList paths;
    for (const QJsonValue& value : document.array()) {
        // One non-string element empties the whole result rather than dropping just that element:
        // ["/a", 3] reads as no paths.
        if (!value.isString()) {
            return {};
        }
        paths.append(value.toString());
    }
    return paths;
}

} // namespace ambrix
