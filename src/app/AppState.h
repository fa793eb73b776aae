#pragma once

#include "app/IconAppearanceRule.h"
#include "app/SettingsEnums.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

namespace ambrix::platform {
class UserDefaults;
}

namespace ambrix {

// The one settings object. Every setting is one key of the application's user defaults with a
// fixed default; a read goes to the defaults each time (so a change made elsewhere is seen at the
// next read), and an absent or ill-typed value, or an integer that names no case, reads as the
// default without being corrected. Defaults are not registered: a key stays absent until its
// first write. Reads are safe from worker threads; writes happen on the main thread.
//
// Settings that cannot be saved (the preferences folder is a file, a folder is read-only, the
// disk is full) stay in effect for the run and are saved with the next write that succeeds; the
// first such write of the run is told by settingsCouldNotBeSaved (the defaults log the reason).
class AppState : public QObject {
    Q_OBJECT

public:
    static AppState& shared();
    // A settings object over another defaults domain (tests, tools).
    explicit AppState(platform::UserDefaults& defaults, QObject* parent = nullptr);

    platform::UserDefaults& defaults() const { return defaults_; }

    bool isFirstLaunch() const;
    void setIsFirstLaunch(bool value);
    IconGridLayout iconGrid() const;
    // The columns and rows a page may have: the range the preferences offer.
    static constexpr int minimumGridDimension = 4;
    static constexpr int maximumGridDimension = 15;
    // The one clamp of a column or row count, whoever reads it (these settings, a backup, a
    // restore): a hand-edited or restored value outside the range would give unusable pages
    // (icons of a few points, tiles over each other) and products that overflow.
    static int clampedGridDimension(qint64 value);
    // Columns and rows of a page, read through clampedGridDimension.
    int columnsPerPage() const;
    void setColumnsPerPage(int value);
    int rowsPerPage() const;
    void setRowsPerPage(int value);
    BrowsingStyleType browsingStyle() const;
    void setBrowsingStyle(BrowsingStyleType value);
    bool showMenubarIcon() const;
    void setShowMenubarIcon(bool value);
    bool showDockIcon() const;
    bool isHideDock() const;
    void setIsHideDock(bool value);
    AppIconType appIcon() const;
    void setAppIcon(AppIconType value);
    HotCorner hotCorner() const;
    void setHotCorner(HotCorner value);
    TrackpadType trackpadGesture() const;
    void setTrackpadGesture(TrackpadType value);
    bool enableF4Shortcut() const;
    void setEnableF4Shortcut(bool value);
    ShowOnType showOn() const;
    void setShowOn(ShowOnType value);
    ReturnToHome returnToHome() const;
    void setReturnToHome(ReturnToHome value);
    SortByType sortBy() const;
    void setSortBy(SortByType value);
    SortOrderType sortOrder() const;
    void setSortOrder(SortOrderType value);
    double lastHiddenTime() const;
    void setLastHiddenTime(double value);
    bool showHiddenAppsInSearch() const;
    void setShowHiddenAppsInSearch(bool value);
    BackgroundType backgroundType() const;
    void setBackgroundType(BackgroundType value);
    bool isBlurWallpaper() const;
    void setIsBlurWallpaper(bool value);
    GlassMaterial glassMaterial() const;
    void setGlassMaterial(GlassMaterial value);
    bool enableCrashReporting() const;
    void setEnableCrashReporting(bool value);
    QString disabledDefaultAppDirectoryPathsValue() const;
    void setDisabledDefaultAppDirectoryPathsValue(const QString& value);

    // The default application folders that the scan skips: the stored text decoded as a JSON
    // array of strings, in stored order; anything else reads as an empty list.
    QStringList disabledDefaultAppDirectoryPaths() const;

    // The keys, as stored.
    struct Keys {
        static const QString isFirstLaunch, iconGrid, columnsPerPage, rowsPerPage, browsingStyle, showMenubarIcon,
            showDockIcon, isHideDock, appIcon, hotCorner, trackpadGesture, enableF4Shortcut, showOn, returnToHome,
            sortBy, sortOrder, lastHiddenTime, showHiddenAppsInSearch, backgroundType, isBlurWallpaper,
            glassMaterial, enableCrashReporting, disabledDefaultAppDirectoryPaths;
    };

signals:
    // Emitted on the thread that wrote, after the write, with the key written.
    void settingChanged(const QString& key);
    // The first write of this settings object's run that could not be saved: the file and the
    // reason. Emitted once, on the thread that wrote; later failures are only logged.
    void settingsCouldNotBeSaved(const QString& path, const QString& reason);

private:
    template <typename E> E readEnum(const QString& key, E fallback) const;
    template <typename E> void writeEnum(const QString& key, E value);
    bool readBool(const QString& key, bool fallback) const;
    void writeBool(const QString& key, bool value);
    qint64 readInt(const QString& key, qint64 fallback) const;
    void writeInt(const QString& key, qint64 value);

    platform::UserDefaults& defaults_;
    std::atomic<bool> unsavedReported_ = false;
};

} // namespace ambrix
