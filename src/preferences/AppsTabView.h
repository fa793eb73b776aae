#pragma once

#include "catalog/AppDirectory.h"
#include "catalog/LaunchpadApp.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace ambrix {

class CustomForm;
class SettingsSection;
class SettingsSwitch;
struct PreferencesOperations;
struct PreferencesServices;

// The third preference page: the application folders the catalogue scans (the default folder and
// those the user added, each added one with its switch), the setting that lets searches find
// hidden applications, and the hidden applications with a button to show each again. A folder
// change is written to the store, the folder watcher restarts and the launcher rescans.
class AppsTabView : public QWidget {
    Q_OBJECT

public:
    explicit AppsTabView(QWidget* parent = nullptr);
    AppsTabView(PreferencesServices& services, PreferencesOperations& operations, QWidget* parent = nullptr);
    ~AppsTabView() override;

    void reloadLists();
    void selectDirectory(const AppDirectory& directory);
    void directoryEnabledChanged(const AppDirectory& directory);
    void chooseDirectory();
    // The chooser's answer: the chosen folder's path, none when cancelled.
    void addChosenDirectory(const std::optional<QString>& path);
    void removeSelectedDirectory();
    void unhideApp(const LaunchpadAppPtr& app);

    // For tests and pictures.
    const QList<AppDirectory>& directories() const { return directories_; }
    const QList<LaunchpadAppPtr>& hiddenApps() const { return hiddenApps_; }
    const std::optional<AppDirectory>& selectedDirectory() const { return selectedDirectory_; }
    QWidget* directoryRow(int index) const;
    QToolButton* addButton() const { return addButton_; }
    QToolButton* removeButton() const { return removeButton_; }
    SettingsSwitch* hiddenSearchSwitch() const { return hiddenSearchSwitch_; }
    SettingsSection* hiddenSection() const { return hiddenSection_; }
    QWidget* hiddenList() const { return hiddenList_; }
    // The opacity an unhidden application's row shows now while it fades out (none when no row of
    // that application is fading).
    std::optional<double> fadingRowOpacity(const QString& appId) const;

    // An unhidden application's row fades out over this time, ease-out; the store is told once
    // the fade is over.
    static constexpr double unhideFadeDuration = 0.35;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void rebuildDirectoryRows();
    void rebuildHiddenRows();
    void refreshSelection();
    // Tells the user that the store refused a folder change, and shows what is stored.
    void reportFolderFailure();
    void removeDirectory(const AppDirectory& directory);
    void refreshHiddenHeader();
    struct HiddenRowFade;
    void finishUnhide(HiddenRowFade* fade);

    PreferencesServices& services_;
    PreferencesOperations& operations_;
    QList<AppDirectory> directories_;
    QList<LaunchpadAppPtr> hiddenApps_;
    std::optional<AppDirectory> selectedDirectory_;

    CustomForm* form_ = nullptr;
    QWidget* directoryList_ = nullptr;
    QVBoxLayout* directoryRows_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* removeButton_ = nullptr;
    SettingsSection* hiddenSection_ = nullptr;
    SettingsSwitch* hiddenSearchSwitch_ = nullptr;
    QWidget* hiddenList_ = nullptr;
    QVBoxLayout* hiddenRows_ = nullptr;
    // Rows of unhidden applications still fading out, oldest first.
    std::vector<std::unique_ptr<HiddenRowFade>> fades_;
};

} // namespace ambrix
