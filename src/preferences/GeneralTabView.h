#pragma once

#include "app/IconAppearanceRule.h"
#include "app/SettingsEnums.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ambrix {

class AccessRows;
class CustomForm;
class MenuPicker;
class PreferencesServices;
class SettingsRow;
class SettingsSwitch;
class SlidingRowHost;
class ShortcutRecorder;
struct NewVersion;

// The first preference page: how the launcher is opened (login item, global shortcut, F4 key,
// trackpad pinch, hot corner) and how the application presents itself (menu-bar item, Dock tile,
// application icon), with a banner when a newer version is available. A change writes the setting
// and then calls the service it concerns; this page never posts "PreferencesChanged".
class GeneralTabView : public QWidget {
    Q_OBJECT

public:
    explicit GeneralTabView(QWidget* parent = nullptr);
    GeneralTabView(PreferencesServices& services, QWidget* parent = nullptr);
    ~GeneralTabView() override;

    // The icon variants offered, in order (the dark classic icon is never offered).
    static const QList<AppIconType>& offeredIcons();
    // The picture of a variant's preview.
    static QString previewImageName(AppIconType type, AppIconSuffix suffix);
    // Whether the red conflict note shows under the hot-corner picker.
    static bool showsCornerConflict(HotCorner corner, bool cornerFreeInDock);

    void grantAccessibility();
    void applyHotCorner();
    void addToDock();
    void selectAppIcon(AppIconType type);
    void refreshPreferencesData();

    // The update banner's version, none while it is hidden.
    void setNewVersion(const NewVersion& version);

    // For tests and pictures.
    bool accessibilityGranted() const;
    bool hasDockIcon() const { return hasDockIcon_; }
    bool addDockLoading() const { return addDockLoading_; }
    AppIconSuffix iconSuffix() const { return iconSuffix_; }
    ShortcutRecorder* shortcutRecorder() const { return recorder_; }
    // The note under the recorder while the shortcut does not work ("Taken by another program").
    QLabel* shortcutFailureLabel() const { return shortcutFailure_; }
    QLabel* cornerConflictLabel() const;
    MenuPicker* hotCornerPicker() const { return hotCornerPicker_; }
    MenuPicker* trackpadPicker() const;
    SettingsSwitch* f4Switch() const;
    SettingsSwitch* menuBarSwitch() const { return menuBarSwitch_; }
    QWidget* dockRow() const;
    SlidingRowHost* dockRowHost() const { return dockHost_; }
    QPushButton* addToDockButton() const { return addToDockButton_; }
    QWidget* iconPreview(AppIconType type) const;
    // The selection dot's opacity as shown now (it fades over 0.2 s).
    double selectionDotOpacity(AppIconType type) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void refreshFromSettings();
    void refreshIconSuffix();
    void refreshDockRow();
    void shortcutRecorded();
    void refreshShortcutRefusal();

    PreferencesServices& services_;
    bool hasDockIcon_ = true;
    bool addDockLoading_ = false;
    AppIconSuffix iconSuffix_ = AppIconSuffix::light;
    bool observingAppearance_ = false;

    CustomForm* form_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    QLabel* shortcutFailure_ = nullptr;
    AccessRows* accessRows_ = nullptr;
    SettingsRow* hotCornerRow_ = nullptr;
    MenuPicker* hotCornerPicker_ = nullptr;
    SettingsSwitch* menuBarSwitch_ = nullptr;
    SettingsRow* dockRow_ = nullptr;
    SlidingRowHost* dockHost_ = nullptr;
    QPushButton* addToDockButton_ = nullptr;
    QList<QWidget*> previews_;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
};

} // namespace ambrix
