/*
 * Builds the general preferences page. It holds start at login, the launch shortcut with a note
 * when its keys are refused, the F4 and trackpad rows from AccessRows, a hot corner picker with a
 * conflict note, the tray icon switch, an Add to Dock row that slides away once the app is in the
 * Dock, the app icon previews and an update banner. Controls write straight into AppState and call
 * the matching service; AppState's settingChanged signal brings the pickers, switches and previews
 * back through refreshFromSettings. Showing the page re-checks the Dock, retries refused shortcut
 * keys and follows light and dark appearance changes until the page is hidden. Each optional
 * service is checked before use, so a missing one only drops its feature.
 */
#include "preferences/GeneralTabView.h"

#include "app/AppState.h"
#include "app/AssetCatalog.h"
#include "app/BusySpinner.h"
#include "app/GlobalShortcuts.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "app/ShortcutRecorder.h"
#include "app/UpdateManager.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Layer.h"
#include "platform/anim/TimingFunction.h"
#include "platform/dispatch/DispatchQueue.h"
#include "preferences/AccessRows.h"
#include "preferences/PreferencesServices.h"
#include "preferences/RowTransitions.h"
#include "preferences/SettingsRows.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "system/LaunchAtLogin.h"
#include "system/MenuBarManager.h"

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ambrix {

namespace {

// One application-icon preview: the picture in 32 × 32 and a dot under it while it is chosen. The
// dot fades in and out over 0.2 s on the animation model.
class IconPreview : public QWidget {
public:
    static constexpr double dotFadeDuration = 0.2;

    IconPreview(AppIconType type, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), type_(type), onTap_(std::move(onTap))
    {
        // The preview is 36 wide and 42 high: a 32-pixel image, a 6-pixel gap and a 4-pixel dot.
        setFixedSize(36, 32 + 6 + 4);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("IconPreview%1").arg(rawValue(type)));
        // The dot's model starts at 0, so an unselected preview shows no dot. The handler repaints
        // on every animation tick.
        dot_.setOpacity(0.0);
        dot_.setNeedsDisplayHandler([this] { update(); });
    }
    // Clearing the handler stops a tick from calling update on a widget being destroyed.
    ~IconPreview() override { dot_.setNeedsDisplayHandler(nullptr); }

    void setState(AppIconSuffix suffix, bool selected)
    {
        suffix_ = suffix;
        setProperty("selectedIcon", selected);
        setProperty("imageName", GeneralTabView::previewImageName(type_, suffix));
        const double target = selected ? 1.0 : 0.0;
        // Nothing animates when the target is unchanged. The fade starts from the shown value, so
        // an interrupted fade carries on from where it is. For example, a dot at 0.6 that is
        // deselected fades from 0.6 to 0.
        if (dot_.opacity() != target) {
            const double from = dot_.presentation().opacity;
            dot_.setOpacity(target);
            // A hidden preview jumps straight to the target, because the model value was already
            // set.
            if (isVisible()) {
                platform::BasicAnimation fade(QStringLiteral("opacity"));
                fade.setFromValue(from);
                fade.setToValue(target);
                fade.setDuration(dotFadeDuration);
                fade.setTimingFunction(platform::TimingFunction::easeInEaseOut());
                dot_.add(fade, QStringLiteral("dot"));
            }
        }
        // Repaints even without a dot change, since the suffix may have switched the image.
        update();
    }
    double dotOpacity() const { return dot_.presentation().opacity; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image sits at x 2 so it is centred in the 36-pixel width. The 4-pixel dot at (16,
        // 38) is centred under it.
        AssetCatalog::image(GeneralTabView::previewImageName(type_, suffix_)).draw(painter, QRectF(2, 0, 32, 32));
        const double opacity = dotOpacity();
        if (opacity > 0.0) {
            painter.setOpacity(opacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Highlight));
            painter.drawEllipse(QRectF(16, 38, 4, 4));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap fires on release inside the widget, so a press dragged outside does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    AppIconType type_;
    std::function<void()> onTap_;
    AppIconSuffix suffix_ = AppIconSuffix::light;
    platform::Layer dot_;
};

} // namespace

// Uses the shared services.
GeneralTabView::GeneralTabView(QWidget* parent) : GeneralTabView(PreferencesServices::current(), parent) {}

GeneralTabView::GeneralTabView(PreferencesServices& services, QWidget* parent) : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("GeneralTabView"));
    setMaximumHeight(540);
    build();
    // The controls take the stored settings and the current shortcut note before any observer is
    // connected.
    refreshFromSettings();
    refreshShortcutRefusal();
    NotificationChannel::center().addObserver(NotificationChannel::refreshPreferencesData, this,
                                              [this](const platform::Notification&) { refreshPreferencesData(); });
    connect(services_.appState, &AppState::settingChanged, this, [this] { refreshFromSettings(); });
    // Without an update service the banner stays hidden; with one, it starts from the current
    // state and follows every change.
    if (services_.updates) {
        setNewVersion(services_.updates->newVersion());
        connect(services_.updates, &UpdateManager::newVersionChanged, this, &GeneralTabView::setNewVersion);
    }
}

GeneralTabView::~GeneralTabView() = default;

const QList<AppIconType>& GeneralTabView::offeredIcons()
{
    // The previews are built in this order, and previews_[i] belongs to icons[i]. classicDark is
    // not offered.
    static const QList<AppIconType> icons{AppIconType::ambrix, AppIconType::brand, AppIconType::classic,
                                          AppIconType::rocket};
    return icons;
}

QString GeneralTabView::previewImageName(AppIconType type, AppIconSuffix suffix)
{
    // For example, classic with the dark suffix gives "ClassicDarkPreview". classicDark reads as
    // classic here too.
    QString base;
    switch (type) {
    case AppIconType::ambrix: base = QStringLiteral("Ambrix"); break;
    case AppIconType::brand: base = QStringLiteral("Brand"); break;
    case AppIconType::classic:
    case AppIconType::classicDark: base = QStringLiteral("Classic"); break;
    case AppIconType::rocket: base = QStringLiteral("Rocket"); break;
    }
    return base + (suffix == AppIconSuffix::dark ? QStringLiteral("Dark") : QStringLiteral("Light"))
        + QStringLiteral("Preview");
}

bool GeneralTabView::showsCornerConflict(HotCorner corner, bool cornerFreeInDock)
{
    // An off corner never conflicts. Any other corner conflicts only when it is not free in the
    // Dock's settings.
    return corner != HotCorner::off && !cornerFreeInDock;
}

void GeneralTabView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    form_ = new CustomForm(this);
    root->addWidget(form_);

    // Launch.
    SettingsSection* launch = form_->addSection(localized("Launch", "General tab"));
    // Without a login-item service the page has no start-at-login row.
    if (services_.loginItem) {
        auto* toggle = new LaunchAtLogin::Toggle(localized("Start at Login", "General tab"), *services_.loginItem);
        toggle->setObjectName(QStringLiteral("StartAtLogin"));
        launch->addRow(toggle);
    }

    // Opening the launcher.
    SettingsSection* open = form_->addSection();
    auto* hotkey = new QWidget;
    auto* hotkeyLayout = new QVBoxLayout(hotkey);
    hotkeyLayout->setContentsMargins(0, 0, 0, 0);
    hotkeyLayout->setSpacing(2);
    recorder_ = new ShortcutRecorder(GlobalShortcuts::launchApp, *services_.shortcuts, hotkey);
    // Recording starts only on a click: the page's first focus must not take the shortcut keys.
    recorder_->setFocusPolicy(Qt::ClickFocus);
    // The filter is what lets eventFilter see the recorder's key presses.
    recorder_->installEventFilter(this);
    hotkeyLayout->addWidget(recorder_, 0, Qt::AlignRight);
    shortcutFailure_ = makePlainLabel(QString(), hotkey);
    shortcutFailure_->setObjectName(QStringLiteral("ShortcutFailure"));
    shortcutFailure_->setStyleSheet(QStringLiteral("color: #E0443E;"));
    shortcutFailure_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The failure note stays hidden until refreshShortcutRefusal has text for it.
    shortcutFailure_->hide();
    hotkeyLayout->addWidget(shortcutFailure_, 0, Qt::AlignRight);
    connect(recorder_, &ShortcutRecorder::shortcutChanged, this, [this] { shortcutRecorded(); });
    // Whatever changes whether the keys work (a recording, a retry, another program letting go)
    // shows under the recorder at once.
    connect(services_.shortcuts, &GlobalShortcuts::refusalChanged, this, [this](const QString& name) {
        if (name == GlobalShortcuts::launchApp) {
            refreshShortcutRefusal();
        }
    });
    open->addRow(new SettingsRow(localized("Hotkey", "General tab"), hotkey));

    AccessRows::Options access;
    access.comment = "General tab";
    access.f4SwitchName = QStringLiteral("F4Switch");
    // The trackpad menu lists off, four, three and five fingers in this order. Both grant actions
    // lead to grantAccessibility.
    access.trackpadChoices = {TrackpadType::off, TrackpadType::four, TrackpadType::three, TrackpadType::five};
    access.marksSystemDefault = true;
    access.grantF4 = [this] { grantAccessibility(); };
    access.grantTrackpad = [this] { grantAccessibility(); };
    accessRows_ = new AccessRows(services_, std::move(access), this);
    open->addRow(accessRows_->f4Row());
    open->addRow(accessRows_->trackpadRow());

    QList<PickerOption> corners;
    for (HotCorner corner : {HotCorner::off, HotCorner::topLeft, HotCorner::topRight, HotCorner::bottomLeft,
                             HotCorner::bottomRight}) {
        corners.append(pickerOptionLabel(corner, [](HotCorner c) { return title(c); }));
    }
    hotCornerPicker_ = new MenuPicker(corners);
    hotCornerRow_ = new SettingsRow(localized("Hot Corner", "General tab"), hotCornerPicker_);
    QLabel* conflict = hotCornerRow_->noteLabel();
    conflict->setObjectName(QStringLiteral("CornerConflict"));
    // The note's text and colour are set once; refreshFromSettings alone decides whether it shows.
    conflict->setText(localized("Conflicts with system Hot Corner", "General tab"));
    conflict->setStyleSheet(QStringLiteral("color: #E0443E;"));
    // An unknown raw value, or the corner already stored, is ignored, so picking the current
    // corner again does not reapply it.
    connect(hotCornerPicker_, &MenuPicker::pickedByUser, this, [this](int value) {
        const auto corner = enumFromRaw<HotCorner>(value);
        if (!corner || *corner == services_.appState->hotCorner()) {
            return;
        }
        // The corner is stored first, and applyHotCorner then reads it back from AppState.
        services_.appState->setHotCorner(*corner);
        applyHotCorner();
    });
    open->addRow(hotCornerRow_);

    // Appearance.
    SettingsSection* appearance = form_->addSection(localized("Appearance", "General tab"));
    menuBarSwitch_ = new SettingsSwitch;
    connect(menuBarSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.appState->setShowMenubarIcon(on);
        if (!services_.menuBar) {
            return;
        }
        // The stored value is read back to choose between showing and hiding. Without a menu bar
        // service, only the setting changes.
        if (services_.appState->showMenubarIcon()) {
            services_.menuBar->showStatusItem();
        } else {
            services_.menuBar->hideStatusItem();
        }
    });
    appearance->addRow(new SettingsRow(localized("Show Tray Icon", "General tab"), menuBarSwitch_));

    // Dock and icon.
    SettingsSection* icon = form_->addSection();
    addToDockButton_ = new QPushButton(localized("Add to Dock", "General tab"));
    addToDockButton_->setObjectName(QStringLiteral("AddToDock"));
    connect(addToDockButton_, &QPushButton::clicked, this, &GeneralTabView::addToDock);
    dockRow_ = new SettingsRow(localized("Show Dock Icon", "General tab"),
                               localized("Keep Ambrix in the Dock for quick access", "General tab"), addToDockButton_);
    dockRow_->setObjectName(QStringLiteral("DockRow"));
    dockHost_ = new SlidingRowHost(dockRow_);
    dockHost_->addTo(icon);
    // The row starts hidden without a slide; refreshDockRow shows it once the app turns out not to
    // be in the Dock.
    dockHost_->setShown(false, false);

    auto* info = new InfoButton(
        localized("If the icon doesn’t update, remove the app from the Dock and add it again.", "General tab"));
    auto* previews = new QWidget;
    auto* previewLayout = new QHBoxLayout(previews);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(16);
    // Previews are appended in offeredIcons order, which refreshFromSettings and iconPreview rely
    // on to pair them by index.
    for (AppIconType type : offeredIcons()) {
        auto* preview = new IconPreview(type, [this, type] { selectAppIcon(type); }, previews);
        previewLayout->addWidget(preview);
        previews_.append(preview);
    }
    icon->addRow(new SettingsRow(makeLabelWithInfo(localized("App Icon", "General tab"), info), previews));

    root->addStretch(0);

    // The banner sits below the form and stays hidden until setNewVersion reports a version.
    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("UpdateBanner"));
    auto* bannerColumn = new QVBoxLayout(banner_);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    auto* line = new QFrame(banner_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    bannerColumn->addWidget(line);
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(20, 10, 20, 10);
    bannerRow->setSpacing(8);
    auto* dot = new QLabel(banner_);
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(QStringLiteral("background: #FF3B30; border-radius: 3px;"));
    bannerText_ = makePlainLabel(QString(), banner_);
    auto* update = new QPushButton(localized("Update", "General tab"), banner_);
    connect(update, &QPushButton::clicked, this, [this] {
        if (services_.updates) {
            services_.updates->checkForUpdates();
        }
    });
    bannerRow->addWidget(dot);
    bannerRow->addWidget(bannerText_);
    bannerRow->addStretch(1);
    bannerRow->addWidget(update);
    bannerColumn->addLayout(bannerRow);
    root->addWidget(banner_);
    banner_->hide();
}

void GeneralTabView::refreshFromSettings()
{
    AppState& state = *services_.appState;
    accessRows_->refreshFromSettings();
    const HotCorner corner = state.hotCorner();
    hotCornerPicker_->setCurrentValue(rawValue(corner));
    // The note is left out when the corner is off or the Dock's settings cannot be read. For
    // example, topLeft while the Dock also uses topLeft shows the note.
    const bool free = corner == HotCorner::off || !services_.dockDomain
        || isCornerFreeInDock(corner, *services_.dockDomain);
    hotCornerRow_->noteLabel()->setVisible(showsCornerConflict(corner, free));
    menuBarSwitch_->setOn(state.showMenubarIcon());
    // Only the stored icon's preview gets the dot, drawn with the current light or dark suffix. A
    // stored classicDark matches no preview.
    const AppIconType chosen = state.appIcon();
    for (int i = 0; i < previews_.size(); ++i) {
        static_cast<IconPreview*>(previews_[i])->setState(iconSuffix_, offeredIcons()[i] == chosen);
    }
}

bool GeneralTabView::accessibilityGranted() const
{
    return accessRows_->granted();
}

MenuPicker* GeneralTabView::trackpadPicker() const
{
    return accessRows_->trackpadPicker();
}

SettingsSwitch* GeneralTabView::f4Switch() const
{
    return accessRows_->f4Switch();
}

QLabel* GeneralTabView::cornerConflictLabel() const
{
    return hotCornerRow_->noteLabel();
}

QWidget* GeneralTabView::dockRow() const
{
    return dockRow_;
}

QWidget* GeneralTabView::iconPreview(AppIconType type) const
{
    const int index = offeredIcons().indexOf(type);
    // A type that is not offered, such as classicDark, has no preview and gives null.
    return index >= 0 ? previews_[index] : nullptr;
}

double GeneralTabView::selectionDotOpacity(AppIconType type) const
{
    auto* preview = static_cast<IconPreview*>(iconPreview(type));
    // A missing preview reads as no dot.
    return preview ? preview->dotOpacity() : 0.0;
}

void GeneralTabView::refreshIconSuffix()
{
    // Without the service, the previews use the light suffix.
    iconSuffix_ = services_.iconSuffix ? services_.iconSuffix() : AppIconSuffix::light;
    refreshFromSettings();
}

void GeneralTabView::refreshDockRow()
{
    // It slides in and out only while the page is on screen; a page being built jumps.
    dockHost_->setShown(!hasDockIcon_, isVisible());
    // While addDockLoading_ is set the button shows a spinner, and afterwards its label comes
    // back. The row stays while hasDockIcon_ is false.
    BusySpinner::showInButton(addToDockButton_, addDockLoading_, localized("Add to Dock", "General tab"));
}

void GeneralTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows from the window system skip the re-checks.
    if (event->spontaneous()) {
        return;
    }
    // The dark classic icon is no longer offered: it reads as the classic one from now on, without
    // telling the Dock tile (which draws both alike).
    if (services_.appState->appIcon() == AppIconType::classicDark) {
        // The blocker silences AppState's signals during this write, so settingChanged does not
        // fire for it; refreshIconSuffix below redraws the previews anyway.
        const QSignalBlocker blocker(services_.appState);
        services_.appState->setAppIcon(AppIconType::classic);
    }
    // Without both services, hasDockIcon_ keeps the value it already had.
    if (services_.bundleUrl && services_.isAppInDock) {
        hasDockIcon_ = services_.isAppInDock(services_.bundleUrl());
    }
    refreshDockRow();
    // Keys that another program held when they were grabbed may be free by now.
    services_.shortcuts->retryRefused(GlobalShortcuts::launchApp);
    refreshShortcutRefusal();
    // Appearance changes are followed from here until the next non-spontaneous hide.
    observingAppearance_ = true;
    refreshIconSuffix();
}

void GeneralTabView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    // From here on, palette and style changes no longer refresh the previews.
    observingAppearance_ = false;
}

void GeneralTabView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of the desktop's colours (light or dark) picks the matching previews while shown.
    if (observingAppearance_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        refreshIconSuffix();
    }
}

bool GeneralTabView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == recorder_ && event->type() == QEvent::KeyPress) {
        // A key that ended the recording without a change (Escape) leaves no focus behind either.
        QPointer<ShortcutRecorder> recorder(recorder_);
        // The check is queued, so it runs after the recorder has handled the key. The filter
        // itself never swallows the event.
        platform::DispatchQueue::main().async([recorder] {
            // The window's remembered focus counts too: it would start a recording the next time
            // the window becomes active.
            if (recorder && !recorder->isRecording() && recorder->window()->focusWidget() == recorder) {
                recorder->clearFocus();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void GeneralTabView::refreshPreferencesData()
{
    // Re-reads whether the access rows' permission is now granted.
    accessRows_->refreshAccess();
}

void GeneralTabView::grantAccessibility()
{
    // A missing trust service counts as not trusted. When already trusted, nothing more happens.
    const bool trusted = services_.accessibilityTrust ? services_.accessibilityTrust(true) : false;
    if (trusted) {
        return;
    }
    LauncherWindow* launcher = services_.launcher ? services_.launcher() : nullptr;
    // Otherwise the launcher is dismissed if it is on screen.
    if (launcher && launcher->isVisible()) {
        launcher->dismissLauncher([] {});
    }
}

void GeneralTabView::applyHotCorner()
{
    // Without a monitor, only the stored setting changes.
    if (HotCornersMonitor* monitor = services_.hotCorners) {
        monitor->applyCorner(services_.appState->hotCorner());
    }
}

void GeneralTabView::addToDock()
{
    // A check already running, or no bundle URL, makes a second press do nothing.
    if (addDockLoading_ || !services_.bundleUrl) {
        return;
    }
    addDockLoading_ = true;
    refreshDockRow();
    const QUrl url = services_.bundleUrl();
    if (services_.addAppToDock) {
        services_.addAppToDock(url);
    }
    // Checks once a second, five times; a page closed meanwhile ends the loop untouched.
    auto check = std::make_shared<std::function<void(int)>>();
    QPointer<GeneralTabView> weakSelf(this);
    // The function holds itself only weakly, so there is no cycle. Each queued block holds it
    // strongly until it runs, and it is freed once no block is queued.
    std::weak_ptr<std::function<void(int)>> weakCheck = check;
    *check = [weakSelf, weakCheck, url](int attempt) {
        if (!weakSelf) {
            return;
        }
        GeneralTabView& view = *weakSelf;
        const bool inDock = view.services_.isAppInDock && view.services_.isAppInDock(url);
        // Once the app is found, the spinner stops at once and the row slides away half a second
        // later.
        if (inDock) {
            view.addDockLoading_ = false;
            view.refreshDockRow();
            platform::DispatchQueue::main().asyncAfter(0.5, [weakSelf] {
                if (weakSelf) {
                    weakSelf->hasDockIcon_ = true;
                    weakSelf->refreshDockRow();
                }
            });
            return;
        }
        // Checks run at 1 to 5 seconds after the request, attempts 0 to 4. After the fifth miss
        // the spinner stops and the row stays.
        if (attempt == 4) {
            view.addDockLoading_ = false;
            view.refreshDockRow();
            return;
        }
        if (auto next = weakCheck.lock()) {
            platform::DispatchQueue::main().asyncAfter(1.0, [next, attempt] { (*next)(attempt + 1); });
        }
    };
    // The first check waits one second, leaving time for the request to reach the Dock.
    platform::DispatchQueue::main().asyncAfter(1.0, [check] { (*check)(0); });
}

void GeneralTabView::selectAppIcon(AppIconType type)
{
    // The icon is stored first, then the change is announced if a poster is provided.
    services_.appState->setAppIcon(type);
    if (services_.postAppIconChanged) {
        services_.postAppIconChanged();
    }
}

void GeneralTabView::setNewVersion(const NewVersion& version)
{
    banner_->setVisible(version.available);
    // The text is filled in even when the banner is hidden.
    bannerText_->setText(localized("New Version Available (%1)", "General tab").arg(version.version));
}

void GeneralTabView::shortcutRecorded()
{
    // The recorder keeps no focus once it stopped, so that no later key press can replace the
    // global shortcut unseen.
    recorder_->clearFocus();
    refreshShortcutRefusal();
}

void GeneralTabView::refreshShortcutRefusal()
{
    const QString note = recorder_->refusalNote();
    shortcutFailure_->setText(note);
    // An empty note hides the label, so a working shortcut shows nothing under the recorder.
    shortcutFailure_->setVisible(!note.isEmpty());
}

} // namespace ambrix
