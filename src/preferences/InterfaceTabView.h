#pragma once

#include "app/NotificationChannel.h"
#include "app/SettingsEnums.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace ambrix {

class InfoButton;
class MenuPicker;
class PreferencesServices;
class RadioPicker;
class SettingsRow;
class SettingsSlider;
class SettingsSwitch;
class SlidingRowHost;
class Stepper;

// The second preference page: the launcher's sort, browsing style, grid size, Dock covering and
// background. A change writes the setting, then tells the launcher by posting "PreferencesChanged"
// with the module concerned.
class InterfaceTabView : public QWidget {
    Q_OBJECT

public:
    explicit InterfaceTabView(QWidget* parent = nullptr);
    InterfaceTabView(PreferencesServices& services, QWidget* parent = nullptr);

    // The "Order" choices of a sort key; the first is the one a change to the key restores.
    static QList<SortOrderType> orderChoices(SortByType sortBy);

    void postPreferenceChange(PreferenceModule module);
    void resetSortOrder(SortByType sortBy);

    // The controls, for tests and pictures.
    MenuPicker* sortByPicker() const { return sortBy_; }
    SettingsRow* orderRow() const { return orderRow_; }
    RadioPicker* orderPicker() const { return order_; }
    RadioPicker* browsingStylePicker() const { return browsingStyle_; }
    Stepper* columnsStepper() const { return columns_; }
    Stepper* rowsStepper() const { return rows_; }
    SettingsRow* fillRow() const { return fillRow_; }
    SlidingRowHost* fillRowHost() const { return fillHost_; }
    QPushButton* reorganizeButton() const { return reorganize_; }
    SettingsSwitch* hideDockSwitch() const { return hideDock_; }
    RadioPicker* backgroundTypePicker() const { return backgroundType_; }
    SettingsRow* blurRow() const { return blurRow_; }
    SettingsSwitch* blurSwitch() const { return blur_; }
    SettingsRow* glassRow() const { return glassRow_; }
    SettingsSlider* glassSlider() const { return glass_; }
    bool isChangeOrder() const { return isChangeOrder_; }

private:
    void build();
    void refreshFromSettings();

    PreferencesServices& services_;
    bool isChangeOrder_ = true;
    bool glassShown_ = false;

    MenuPicker* sortBy_ = nullptr;
    InfoButton* sortByInfo_ = nullptr;
    SettingsRow* orderRow_ = nullptr;
    RadioPicker* order_ = nullptr;
    std::optional<SortByType> orderChoicesFor_;
    RadioPicker* browsingStyle_ = nullptr;
    Stepper* columns_ = nullptr;
    Stepper* rows_ = nullptr;
    SettingsRow* fillRow_ = nullptr;
    SlidingRowHost* fillHost_ = nullptr;
    QPushButton* reorganize_ = nullptr;
    SettingsSwitch* hideDock_ = nullptr;
    RadioPicker* backgroundType_ = nullptr;
    SettingsRow* blurRow_ = nullptr;
    SettingsSwitch* blur_ = nullptr;
    SettingsRow* glassRow_ = nullptr;
    SettingsSlider* glass_ = nullptr;
};

} // namespace ambrix
