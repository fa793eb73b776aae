/*
 * Builds the interface preference page as a form of pickers, steppers and switches bound to
 * AppState. Each user pick writes its setting through services_.appState and, for most controls,
 * posts a preferences-changed notice for the module concerned. The controls never keep values of
 * their own: refreshFromSettings sets them from the stored settings after build and again on every
 * AppState::settingChanged, and it also shows or hides the Order, Fill, Blur and Glass rows. A
 * change of sort key restores the key's default order and, for 0.05 s, keeps a user's order pick
 * from being posted, while the sort-key notice follows 0.1 s after the change.
 */
#include "preferences/InterfaceTabView.h"

#include "app/AppState.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "platform/dispatch/DispatchQueue.h"
#include "preferences/PreferencesServices.h"
#include "preferences/RowTransitions.h"
#include "preferences/SettingsRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ambrix {

// Uses the process-wide services from PreferencesServices::current(); the second constructor takes
// any services, such as those of a test.
InterfaceTabView::InterfaceTabView(QWidget* parent) : InterfaceTabView(PreferencesServices::current(), parent) {}

InterfaceTabView::InterfaceTabView(PreferencesServices& services, QWidget* parent) : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("InterfaceTabView"));
    setMaximumHeight(540);
    // build leaves every control without a value, so the refresh must come after it to show the
    // stored settings.
    build();
    refreshFromSettings();
    // Any setting change, made here or elsewhere, refreshes every control; with `this` as the
    // context, the connection ends when the view is destroyed.
    connect(services_.appState, &AppState::settingChanged, this, [this] { refreshFromSettings(); });
}

// For added and opened the descending order comes first, for name and custom the ascending one;
// for example, orderChoices(opened) gives {descending, ascending}, so a switch to opened restores
// descending.
QList<SortOrderType> InterfaceTabView::orderChoices(SortByType sortBy)
{
    switch (sortBy) {
    case SortByType::added:
    case SortByType::opened: return {SortOrderType::descending, SortOrderType::ascending};
    default: return {SortOrderType::ascending, SortOrderType::descending};
    }
}

void InterfaceTabView::postPreferenceChange(PreferenceModule module)
{
    NotificationChannel::postPreferencesChanged(module);
}

void InterfaceTabView::resetSortOrder(SortByType sortBy)
{
    // Cleared before the order is written, so that a user pick of the order made within the next
    // 0.05 s is stored but not posted.
    isChangeOrder_ = false;
    services_.appState->setSortOrder(orderChoices(sortBy).first());
    // The QPointer goes null if the view is destroyed before the delay ends, so the late step
    // never touches a freed view.
    QPointer<InterfaceTabView> weakSelf(this);
    platform::DispatchQueue::main().asyncAfter(0.05, [weakSelf] {
        if (weakSelf) {
            weakSelf->isChangeOrder_ = true;
        }
    });
}

void InterfaceTabView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* form = new CustomForm(this);
    root->addWidget(form);
    AppState& state = *services_.appState;

    // Layout.
    SettingsSection* layout = form->addSection(localized("Layout", "Interface tab"));
    QList<PickerOption> keys;
    for (SortByType key : {SortByType::custom, SortByType::name, SortByType::added, SortByType::opened}) {
        keys.append(pickerOptionLabel(key, [](SortByType k) { return title(k); }));
    }
    sortBy_ = new MenuPicker(keys);
    sortByInfo_ = new InfoButton(localized("Dragging to reorder is only available in Custom sort mode.", "Interface tab"));
    layout->addRow(new SettingsRow(makeLabelWithInfo(localized("Sort By", "Interface tab"), sortByInfo_), sortBy_));
    // Receives the picked raw value; a value naming no key, or the key already stored, changes
    // nothing.
    connect(sortBy_, &MenuPicker::pickedByUser, this, [this](int value) {
        const auto key = enumFromRaw<SortByType>(value);
        AppState& state = *services_.appState;
        if (!key || *key == state.sortBy()) {
            return;
        }
        // The "Order" row resets the order only when it is shown before and after the change.
        const bool orderRowShown = state.sortBy() != SortByType::custom;
        state.setSortBy(*key);
        if (orderRowShown && *key != SortByType::custom) {
            resetSortOrder(*key);
        }
        // The sort-key notice waits 0.1 s, past the 0.05 s after which the order notices resume.
        platform::DispatchQueue::main().asyncAfter(0.1, [] {
            NotificationChannel::postPreferencesChanged(PreferenceModule::sortBy);
        });
    });

    order_ = new RadioPicker;
    orderRow_ = new SettingsRow(localized("Order", "Interface tab"), order_);
    layout->addRow(orderRow_);
    connect(order_, &RadioPicker::pickedByUser, this, [this](int value) {
        const auto order = enumFromRaw<SortOrderType>(value);
        if (!order || *order == services_.appState->sortOrder()) {
            return;
        }
        services_.appState->setSortOrder(*order);
        // False only within 0.05 s of resetSortOrder; a pick then is still stored.
        if (isChangeOrder_) {
            postPreferenceChange(PreferenceModule::sortOrder);
        }
    });

    // Browsing and grid.
    SettingsSection* grid = form->addSection();
    QList<PickerOption> styles;
    for (BrowsingStyleType style : {BrowsingStyleType::paged, BrowsingStyleType::scroll}) {
        styles.append(pickerOptionLabel(style, [](BrowsingStyleType s) { return title(s); }));
    }
    browsingStyle_ = new RadioPicker(styles);
    grid->addRow(new SettingsRow(localized("Browsing Style", "Interface tab"), browsingStyle_));
    connect(browsingStyle_, &RadioPicker::pickedByUser, this, [this](int value) {
        const auto style = enumFromRaw<BrowsingStyleType>(value);
        if (!style || *style == services_.appState->browsingStyle()) {
            return;
        }
        services_.appState->setBrowsingStyle(*style);
        postPreferenceChange(PreferenceModule::browsingStyle);
    });

    auto* size = new QWidget;
    auto* sizeLayout = new QHBoxLayout(size);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(8);
    // Both steppers share the grid limits of AppState, so a step can never leave that range.
    columns_ = new Stepper(AppState::minimumGridDimension, AppState::maximumGridDimension, size);
    columns_->setObjectName(QStringLiteral("ColumnsStepper"));
    rows_ = new Stepper(AppState::minimumGridDimension, AppState::maximumGridDimension, size);
    rows_->setObjectName(QStringLiteral("RowsStepper"));
    auto* times = makePlainLabel(QStringLiteral("×"), size);
    QFont bold = times->font();
    bold.setBold(true);
    times->setFont(bold);
    sizeLayout->addWidget(columns_);
    sizeLayout->addWidget(times);
    sizeLayout->addWidget(rows_);
    grid->addRow(new SettingsRow(localized("Icon Grid", "Interface tab"), size));
    // Unlike the pickers, the steppers write and post on every step without comparing with the
    // stored value.
    connect(columns_, &Stepper::steppedByUser, this, [this](int value) {
        services_.appState->setColumnsPerPage(value);
        postPreferenceChange(PreferenceModule::layout);
    });
    connect(rows_, &Stepper::steppedByUser, this, [this](int value) {
        services_.appState->setRowsPerPage(value);
        postPreferenceChange(PreferenceModule::layout);
    });

    reorganize_ = new QPushButton(localized("Reorganize", "Interface tab"));
    fillRow_ = new SettingsRow(
        localized("Fill Empty Slots", "Interface tab"),
        localized("Moves apps forward to fill empty slots based on the current row and column layout.", "Interface tab"),
        reorganize_);
    // The Fill row sits in a sliding host so that it can slide away; refreshFromSettings shows it
    // only for the paged style.
    fillHost_ = new SlidingRowHost(fillRow_);
    fillHost_->addTo(grid);
    // Reorganize writes no setting; it only posts the rearrange notice.
    connect(reorganize_, &QPushButton::clicked, this, [this] { postPreferenceChange(PreferenceModule::rearrange); });

    // Dock.
    SettingsSection* dock = form->addSection();
    hideDock_ = new SettingsSwitch;
    dock->addRow(new SettingsRow(localized("Hide Dock", "Interface tab"), hideDock_));
    connect(hideDock_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.appState->setIsHideDock(on);
        // The launcher puts its window at the level the setting now asks for (above the Dock or not).
        if (LauncherWindow* launcher = services_.launcher ? services_.launcher() : nullptr) {
            launcher->updateWindowLevel();
        }
        postPreferenceChange(PreferenceModule::dockStyle);
    });

    // Background.
    SettingsSection* background = form->addSection(localized("Background", "Interface tab"));
    QList<PickerOption> types;
    for (BackgroundType type : {BackgroundType::wallpaper, BackgroundType::glassEffect}) {
        types.append(pickerOptionLabel(type, [](BackgroundType t) { return title(t); }));
    }
    backgroundType_ = new RadioPicker(types);
    background->addRow(new SettingsRow(localized("Type", "Interface tab"), backgroundType_));
    connect(backgroundType_, &RadioPicker::pickedByUser, this, [this](int value) {
        const auto type = enumFromRaw<BackgroundType>(value);
        if (!type || *type == services_.appState->backgroundType()) {
            return;
        }
        services_.appState->setBackgroundType(*type);
        postPreferenceChange(PreferenceModule::background);
    });
    blur_ = new SettingsSwitch;
    blurRow_ = new SettingsRow(localized("Blur Wallpaper", "Interface tab"), blur_);
    background->addRow(blurRow_);
    connect(blur_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.appState->setIsBlurWallpaper(on);
        postPreferenceChange(PreferenceModule::background);
    });
    // The slider's raw values 0 to 4 are GlassMaterial raw values; one naming no material is
    // stored as regular.
    glass_ = new SettingsSlider(0, 4);
    glassRow_ = new SettingsRow(localized("Glass Material", "Interface tab"), glass_);
    background->addRow(glassRow_);
    connect(glass_, &SettingsSlider::movedByUser, this, [this](int value) {
        services_.appState->setGlassMaterial(enumFromRaw<GlassMaterial>(value).value_or(GlassMaterial::regular));
        postPreferenceChange(PreferenceModule::background);
    });
    (void)state;
}

void InterfaceTabView::refreshFromSettings()
{
    AppState& state = *services_.appState;
    const SortByType key = state.sortBy();
    sortBy_->setCurrentValue(rawValue(key));
    orderRow_->setVisible(key != SortByType::custom);
    // The options are rebuilt only when the key differs from the one they were last built for;
    // orderChoicesFor_ starts empty, so the first non-custom refresh always builds them. Their
    // titles depend on the key as well as the order.
    if (key != SortByType::custom && orderChoicesFor_ != key) {
        QList<PickerOption> options;
        for (SortOrderType order : orderChoices(key)) {
            options.append(PickerOption{rawValue(order), title(order, key), QString()});
        }
        order_->setOptions(options);
        orderChoicesFor_ = key;
    }
    // Set even while the row is hidden, so the row shows the stored order when it reappears.
    order_->setCurrentValue(rawValue(state.sortOrder()));

    const BrowsingStyleType style = state.browsingStyle();
    browsingStyle_->setCurrentValue(rawValue(style));
    // It slides in and out only while the page is on screen; a page being built jumps.
    fillHost_->setShown(style == BrowsingStyleType::paged, isVisible());
    columns_->setValue(state.columnsPerPage());
    rows_->setValue(state.rowsPerPage());
    hideDock_->setOn(state.isHideDock());

    const BackgroundType type = state.backgroundType();
    backgroundType_->setCurrentValue(rawValue(type));
    // Only one of the two rows is shown: Blur for a wallpaper, Glass Material for the glass
    // effect.
    blurRow_->setVisible(type == BackgroundType::wallpaper);
    blur_->setOn(state.isBlurWallpaper());
    const bool glass = type == BackgroundType::glassEffect;
    glassRow_->setVisible(glass);
    // The slider stands at the stored material each time it is shown.
    if (glass && !glassShown_) {
        glass_->setCurrentValue(rawValue(state.glassMaterial()));
    }
    // Remembers whether the Glass row was shown, so that later refreshes while it stays shown
    // leave the slider where it stands; going from wallpaper to glass sets it once again.
    glassShown_ = glass;
}

} // namespace ambrix
