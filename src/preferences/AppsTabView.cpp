/*
 * Builds and runs the applications page of the preferences: a list of scanned folders with add and
 * remove buttons, a switch that lets search find hidden apps, and the hidden apps, each with an
 * unhide button. The view keeps its own copies of the folder list, the hidden apps and the
 * selected folder. It reloads them from PreferencesOperations when the page is shown or a refresh
 * notification arrives, then rebuilds every row from those copies. Each folder change goes to the
 * store first; on success folder monitoring restarts and a scan is posted, and on refusal the
 * lists reload and an alert shows. Unhiding fades the row out on an animation layer and tells the
 * store only when the fade ends or the view is destroyed.
 */
#include "preferences/AppsTabView.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "catalog/ShownTitle.h"
#include "cells/LaunchpadAppIconView.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Layer.h"
#include "platform/anim/TimingFunction.h"
#include "preferences/PreferencesArtwork.h"
#include "preferences/PreferencesOperations.h"
#include "preferences/PreferencesServices.h"
#include "preferences/SettingsRows.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ambrix {

namespace {

// One row of the folder list: the whole rectangle takes the tap, and a selected row is tinted.
class DirectoryRow : public QWidget {
public:
    // The layout reparents the content into the row; onTap is stored and called from
    // mousePressEvent.
    DirectoryRow(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->addWidget(content);
    }
    void setSelected(bool selected)
    {
        // The property mirrors the flag for readers outside the class; only selected_ drives
        // painting, and update() schedules the repaint.
        setProperty("selectedRow", selected);
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // An unselected row paints nothing and leaves its background to the parent.
        if (!selected_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        // The tint is the palette's highlight at 35% alpha, inset one pixel at top and bottom so
        // it stops short of the row's edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a left press runs the tap, and only when a callback exists; the base handler still
        // runs afterwards.
        if (event->button() == Qt::LeftButton && onTap_) {
            onTap_();
        }
        QWidget::mousePressEvent(event);
    }

private:
    std::function<void()> onTap_;
    bool selected_ = false;
};

// A small borderless button that draws a plus, a minus or the unhide mark.
class GlyphButton : public QToolButton {
public:
    enum class Glyph { plus, minus, unhide };
    GlyphButton(Glyph glyph, QWidget* parent = nullptr) : QToolButton(parent), glyph_(glyph)
    {
        setAutoRaise(true);
        // The unhide mark is 20 × 20 and the plus and minus are 24 × 20; autoRaise keeps the
        // button flat until hovered.
        setFixedSize(glyph == Glyph::unhide ? QSize(20, 20) : QSize(24, 20));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::WindowText);
        // A disabled plus or minus is drawn at 30% alpha. The remove button is disabled whenever
        // no folder is selected (see refreshSelection).
        if (!isEnabled()) {
            color.setAlphaF(0.3);
        }
        const QPointF c = QRectF(rect()).center();
        // The unhide mark is a filled circle of radius 8 with an 8-pixel bar across it in the base
        // colour. It returns before the stroke colour is used, so it ignores the disabled dimming.
        if (glyph_ == Glyph::unhide) {
            QColor fill = palette().color(QPalette::PlaceholderText);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(c, 8, 8);
            painter.setPen(QPen(palette().color(QPalette::Base), 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
            return;
        }
        // Plus and minus share a 10-pixel horizontal stroke; the plus adds the vertical one.
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        if (glyph_ == Glyph::plus) {
            painter.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
        }
    }

private:
    Glyph glyph_;
};

// Takes a row out of the page. Its control may be the sender of the signal being handled (a switch,
// the unhide button), so it is deleted only once control is back in the event loop.
void discardRow(QLayoutItem* item)
{
    // Hiding and unparenting take the row off the screen and out of the widget tree now. After
    // takeAt the caller owns the layout item, so it is freed at once. An item without a widget,
    // such as a stretch, is only freed.
    if (QWidget* row = item->widget()) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    delete item;
}

// Shown under the folder's name in an added folder's toggle.
QString fullPath(const AppDirectory& directory)
{
    return directory.path.fullPath();
}

} // namespace

// Uses the shared services and operations.
AppsTabView::AppsTabView(QWidget* parent)
    : AppsTabView(PreferencesServices::current(), PreferencesOperations::current(), parent)
{
}

AppsTabView::AppsTabView(PreferencesServices& services, PreferencesOperations& operations, QWidget* parent)
    : QWidget(parent), services_(services), operations_(operations)
{
    setObjectName(QStringLiteral("AppsTabView"));
    // The page stays between 300 and 540 pixels high.
    setMinimumHeight(300);
    setMaximumHeight(540);
    // Lists are empty at this point, so the page shows no folders and the empty hidden-apps
    // placeholder until the first non-spontaneous show or a refresh notification calls
    // reloadLists.
    build();
    NotificationChannel::center().addObserver(NotificationChannel::refreshPreferencesData, this,
                                              [this](const platform::Notification&) { reloadLists(); });
    // Keeps the search switch in step with AppState when the setting is changed from anywhere
    // else.
    connect(services_.appState, &AppState::settingChanged, this,
            [this] { hiddenSearchSwitch_->setOn(services_.appState->showHiddenAppsInSearch()); });
}

// row is a QPointer, so it reads null once a rebuild during the fade has deleted the row. app is
// kept so the store can be told when the fade ends. layer carries the opacity animation.
struct AppsTabView::HiddenRowFade {
    QPointer<QWidget> row;
    LaunchpadAppPtr app;
    platform::Layer layer;
};

AppsTabView::~AppsTabView()
{
    // A page closed mid-fade still unhides what the user asked for.
    std::vector<std::unique_ptr<HiddenRowFade>> fades = std::move(fades_);
    for (const auto& fade : fades) {
        fade->layer.setNeedsDisplayHandler(nullptr);
        operations_.unhideApp(fade->app);
    }
}

void AppsTabView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    form_ = new CustomForm(this);
    root->addWidget(form_);

    // The folder box stacks the row list, a thin rule and a bar with the add button, a divider and
    // the remove button.
    SettingsSection* sources = form_->addSection(localized("App Sources", "Apps tab"));
    auto* box = new QWidget;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    directoryList_ = new QWidget(box);
    directoryList_->setObjectName(QStringLiteral("DirectoryList"));
    directoryRows_ = new QVBoxLayout(directoryList_);
    directoryRows_->setContentsMargins(0, 4, 0, 4);
    directoryRows_->setSpacing(0);
    boxColumn->addWidget(directoryList_);
    auto* line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3);"));
    boxColumn->addWidget(line);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 6);
    bar->setSpacing(4);
    addButton_ = new GlyphButton(GlyphButton::Glyph::plus);
    addButton_->setObjectName(QStringLiteral("AddDirectory"));
    removeButton_ = new GlyphButton(GlyphButton::Glyph::minus);
    removeButton_->setObjectName(QStringLiteral("RemoveDirectory"));
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(16);
    divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3);"));
    connect(addButton_, &QToolButton::clicked, this, &AppsTabView::chooseDirectory);
    connect(removeButton_, &QToolButton::clicked, this, &AppsTabView::removeSelectedDirectory);
    bar->addWidget(addButton_);
    bar->addWidget(divider);
    bar->addWidget(removeButton_);
    bar->addStretch(1);
    boxColumn->addLayout(bar);
    sources->addRow(box);

    hiddenSection_ = form_->addSection(localized("Hidden Apps", "Apps tab"));
    hiddenSearchSwitch_ = new SettingsSwitch;
    hiddenSearchSwitch_->setObjectName(QStringLiteral("HiddenSearchSwitch"));
    hiddenSearchSwitch_->setOn(services_.appState->showHiddenAppsInSearch());
    // A user toggle writes AppState and announces the change to the launcher; the settingChanged
    // connection then sets the switch to the same value.
    connect(hiddenSearchSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.appState->setShowHiddenAppsInSearch(on);
        NotificationChannel::postPreferencesChanged(PreferenceModule::hiddenAppsSearch);
    });
    hiddenSection_->addRow(
        new SettingsRow(localized("Show Hidden Apps in Search", "Apps tab"), hiddenSearchSwitch_));

    // The hidden apps sit in an untitled section of their own, below the section whose header
    // carries the count.
    SettingsSection* hidden = form_->addSection();
    hiddenList_ = new QWidget;
    hiddenList_->setObjectName(QStringLiteral("HiddenList"));
    hiddenRows_ = new QVBoxLayout(hiddenList_);
    hiddenRows_->setContentsMargins(0, 0, 0, 0);
    hiddenRows_->setSpacing(0);
    hidden->addRow(hiddenList_);

    // Both rebuilds run here on the still-empty lists.
    rebuildDirectoryRows();
    rebuildHiddenRows();
}

QWidget* AppsTabView::directoryRow(int index) const
{
    QLayoutItem* item = directoryRows_->itemAt(index);
    // itemAt returns null for an index out of range, so this gives null too.
    return item ? item->widget() : nullptr;
}

void AppsTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows made by the application reload the lists. A spontaneous show from the window
    // system, such as restoring the window, keeps the current lists.
    if (!event->spontaneous()) {
        reloadLists();
    }
}

void AppsTabView::reloadLists()
{
    // An operation that is not provided gives an empty list.
    directories_ = operations_.appDirectories ? operations_.appDirectories() : QList<AppDirectory>();
    hiddenApps_ = operations_.hiddenApps ? operations_.hiddenApps() : QList<LaunchpadAppPtr>();
    // The selection keeps its folder while it is still listed (an added folder keeps its id).
    if (selectedDirectory_) {
        const auto it = std::find_if(directories_.begin(), directories_.end(),
                                     [&](const AppDirectory& d) { return d.id == selectedDirectory_->id; });
        // The fresh copy from the store replaces the stale selected value. If the folder's id is
        // no longer listed, the selection is dropped and refreshSelection disables the remove
        // button.
        selectedDirectory_ = it != directories_.end() ? std::optional<AppDirectory>(*it) : std::nullopt;
    }
    rebuildDirectoryRows();
    rebuildHiddenRows();
}

void AppsTabView::rebuildDirectoryRows()
{
    // Every row goes, and the selection tint is then reapplied by id.
    while (QLayoutItem* item = directoryRows_->takeAt(0)) {
        discardRow(item);
    }
    for (const AppDirectory& directory : directories_) {
        QWidget* content = nullptr;
        // Added folders get a switch showing the name and, on a second line, the full path. The
        // default folder gets a plain cell labelled as the default path and cannot be switched.
        if (directory.isCustom) {
            auto* toggle = new PlacardToggle(QStringLiteral("Folder"),
                                             directory.displayName() + QLatin1Char('\n') + fullPath(directory));
            toggle->setOn(directory.enabled);
            const QUuid id = directory.id;
            // The lambda captures the id rather than an index, so it finds the folder in
            // directories_ even after the list has changed; if the id is gone, the toggle does
            // nothing.
            connect(toggle, &PlacardToggle::toggledByUser, this, [this, id](bool on) {
                for (AppDirectory& d : directories_) {
                    if (d.id == id) {
                        // The local copy flips first, then directoryEnabledChanged writes it. On
                        // refusal, reportFolderFailure reloads what is stored, which puts the
                        // switch back.
                        d.enabled = on;
                        directoryEnabledChanged(d);
                        return;
                    }
                }
            });
            content = toggle;
        } else {
            content = new SettingsCell(directory.displayName(), localized("Default path", "App Sources"),
                                       QStringLiteral("Folder"));
        }
        // Each row's tap carries the folder as it was at rebuild time; selectDirectory keeps it
        // only if it is an added folder.
        const AppDirectory tapped = directory;
        auto* row = new DirectoryRow(content, [this, tapped] { selectDirectory(tapped); }, directoryList_);
        // refreshSelection matches rows to the selection through this id.
        row->setProperty("directoryId", directory.id.toString());
        directoryRows_->addWidget(row);
    }
    refreshSelection();
}

void AppsTabView::refreshSelection()
{
    for (int i = 0; i < directoryRows_->count(); ++i) {
        // The cast holds because rebuildDirectoryRows adds only DirectoryRow widgets to this
        // layout.
        auto* row = static_cast<DirectoryRow*>(directoryRows_->itemAt(i)->widget());
        row->setSelected(selectedDirectory_ && row->property("directoryId").toString() == selectedDirectory_->id.toString());
    }
    removeButton_->setEnabled(selectedDirectory_.has_value());
}

void AppsTabView::rebuildHiddenRows()
{
    while (QLayoutItem* item = hiddenRows_->takeAt(0)) {
        discardRow(item);
    }
    // The header is set before the rows, so its count always matches hiddenApps_.
    refreshHiddenHeader();
    // With nothing hidden, one 120-pixel placeholder with a hint takes the place of the rows.
    if (hiddenApps_.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("NoHiddenApps"));
        empty->setFixedHeight(120);
        auto* column = new QVBoxLayout(empty);
        column->setSpacing(8);
        column->addStretch(1);
        QLabel* none = makePlainLabel(localized("No Apps", "Apps tab"), empty);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        QLabel* hint = makePlainLabel(localized("Right-click an app to hide it", "Apps tab"), empty);
        hint->setAlignment(Qt::AlignCenter);
        hint->setForegroundRole(QPalette::PlaceholderText);
        hint->setContentsMargins(10, 0, 10, 0);
        column->addWidget(hint);
        column->addStretch(1);
        hiddenRows_->addWidget(empty);
        return;
    }
    for (const LaunchpadAppPtr& app : hiddenApps_) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("HiddenAppRow"));
        // unhideApp finds this row again through the appId property.
        row->setProperty("appId", app->id());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(8);
        auto* icon = new LaunchpadAppIconView(row);
        icon->setFixedSize(20, 20);
        icon->configure(app);
        layout->addWidget(icon);
        layout->addWidget(makePlainLabel(boundedTitle(app->name()), row), 1);
        auto* unhide = new GlyphButton(GlyphButton::Glyph::unhide, row);
        unhide->setObjectName(QStringLiteral("UnhideButton"));
        // The button keeps its own copy of the app pointer, so the click still names the app after
        // hiddenApps_ has dropped it.
        const LaunchpadAppPtr shown = app;
        connect(unhide, &QToolButton::clicked, this, [this, shown] { unhideApp(shown); });
        layout->addWidget(unhide);
        hiddenRows_->addWidget(row);
    }
}

void AppsTabView::selectDirectory(const AppDirectory& directory)
{
    // Only added folders can be selected. Tapping the default folder clears the selection, so the
    // remove button can never target it.
    selectedDirectory_ = directory.isCustom ? std::optional<AppDirectory>(directory) : std::nullopt;
    refreshSelection();
}

void AppsTabView::directoryEnabledChanged(const AppDirectory& directory)
{
    // A refused write skips the monitoring restart and the rescan.
    if (!operations_.setAppDirectoryEnabled(directory.id, directory.enabled)) {
        reportFolderFailure();
        return;
    }
    operations_.restartFolderMonitoring();
    NotificationChannel::center().post(NotificationChannel::scanApp);
}

void AppsTabView::chooseDirectory()
{
    // Without an active window to host the chooser, the add button does nothing.
    QWidget* window = operations_.activeWindow ? operations_.activeWindow() : nullptr;
    if (!window) {
        return;
    }
    FileChooserRequest request;
    request.chooseFolders = true;
    QPointer<AppsTabView> weakSelf(this);
    // The QPointer drops the chooser's answer if the page was destroyed while the chooser was
    // open.
    operations_.chooseFile(window, request, [weakSelf](const std::optional<QString>& path) {
        if (weakSelf) {
            weakSelf->addChosenDirectory(path);
        }
    });
}

void AppsTabView::addChosenDirectory(const std::optional<QString>& path)
{
    // A cancelled chooser is ignored silently; an empty path beeps.
    if (!path) {
        return;
    }
    if (path->isEmpty()) {
        operations_.beep();
        return;
    }
    // Compared cleaned: "/opt/apps/" and "/opt/x/../apps" are the folder "/opt/apps" already listed.
    const QString chosen = AppDirectoryPath::system(*path).standardizedPath();
    for (const AppDirectory& directory : directories_) {
        if (directory.path.standardizedPath() == chosen) {
            operations_.beep();
            return;
        }
    }
    AppDirectory added;
    added.id = QUuid::createUuid();
    // The comparison above uses system() and the stored path uses forChosenFolder. The new folder
    // gets a fresh id and starts enabled and custom.
    added.path = AppDirectoryPath::forChosenFolder(*path);
    added.enabled = true;
    added.isCustom = true;
    // The store must accept the folder before it joins the local list and the rows.
    if (!operations_.addAppDirectory(added)) {
        reportFolderFailure();
        return;
    }
    directories_.append(added);
    rebuildDirectoryRows();
    operations_.restartFolderMonitoring();
    NotificationChannel::center().post(NotificationChannel::scanApp);
}

void AppsTabView::removeSelectedDirectory()
{
    if (!selectedDirectory_) {
        return;
    }
    const AppDirectory selected = *selectedDirectory_;
    // The selection is cleared before the store call, so it stays cleared even when the removal is
    // refused and the lists reload.
    selectedDirectory_.reset();
    if (!operations_.removeAppDirectory(selected.id)) {
        reportFolderFailure();
        return;
    }
    // removeDirectory posts the rescan before monitoring restarts.
    removeDirectory(selected);
    operations_.restartFolderMonitoring();
}

void AppsTabView::removeDirectory(const AppDirectory& directory)
{
    // Matching is by id, so a folder with a changed path or switch state is still removed.
    directories_.removeIf([&](const AppDirectory& d) { return d.id == directory.id; });
    rebuildDirectoryRows();
    NotificationChannel::center().post(NotificationChannel::scanApp);
}

void AppsTabView::reportFolderFailure()
{
    // The reload comes first, so the rows under the alert match the store.
    reloadLists();
    operations_.showAlert(localized("App Sources Not Changed", "Apps tab"),
                          localized("The folder list could not be saved. Please try again.", "Apps tab"), true);
}

void AppsTabView::unhideApp(const LaunchpadAppPtr& app)
{
    const QString id = app->id();
    // The app leaves the local list at once, even though the store hears about it only after the
    // fade.
    hiddenApps_.removeIf([&](const LaunchpadAppPtr& a) { return a->id() == id; });
    // The count drops at once; the row fades out first.
    refreshHiddenHeader();
    QWidget* row = nullptr;
    for (int i = 0; i < hiddenRows_->count() && !row; ++i) {
        QWidget* candidate = hiddenRows_->itemAt(i)->widget();
        // Disabled rows are already fading and are skipped, so each row starts at most one fade.
        if (candidate && candidate->isEnabled() && candidate->property("appId").toString() == id) {
            row = candidate;
        }
    }
    // When no row is found, for example one already fading, the list is rebuilt and the store is
    // told at once, with no fade.
    if (!row) {
        rebuildHiddenRows();
        operations_.unhideApp(app);
        return;
    }
    row->setEnabled(false);
    auto* effect = new QGraphicsOpacityEffect(row);
    row->setGraphicsEffect(effect);
    auto fade = std::make_unique<HiddenRowFade>();
    fade->row = row;
    fade->app = app;
    HiddenRowFade* raw = fade.get();
    // Each animation tick copies the layer's shown opacity, clamped to 0 to 1, into the row's
    // effect. This stops once the row is gone. The effect is owned by the row.
    raw->layer.setNeedsDisplayHandler([raw, effect] {
        if (raw->row) {
            effect->setOpacity(std::clamp(raw->layer.presentation().opacity, 0.0, 1.0));
        }
    });
    // The model opacity is set to the end value first, so the layer stays at 0 once the animation
    // is over.
    raw->layer.setOpacity(0.0);
    platform::BasicAnimation out(QStringLiteral("opacity"));
    out.setFromValue(1.0);
    out.setToValue(0.0);
    out.setDuration(unhideFadeDuration);
    out.setTimingFunction(platform::TimingFunction::easeOut());
    QPointer<AppsTabView> weakSelf(this);
    // raw stays valid while fades_ owns it, and finishUnhide checks that it is still listed before
    // using it.
    out.setCompletion([weakSelf, raw](bool) {
        if (weakSelf) {
            weakSelf->finishUnhide(raw);
        }
    });
    // The fade is listed before the animation is added, so it is in fades_ whenever its completion
    // runs.
    fades_.push_back(std::move(fade));
    raw->layer.add(out, QStringLiteral("unhide"));
}

void AppsTabView::finishUnhide(HiddenRowFade* fade)
{
    const auto it = std::find_if(fades_.begin(), fades_.end(), [fade](const auto& f) { return f.get() == fade; });
    // A fade not listed was already finished, or was handed to the destructor, so the store is not
    // told twice.
    if (it == fades_.end()) {
        return;
    }
    std::unique_ptr<HiddenRowFade> done = std::move(*it);
    fades_.erase(it);
    done->layer.setNeedsDisplayHandler(nullptr);
    // A rebuild during the fade may already have deleted the row (null pointer) or taken it out of
    // the layout (index -1).
    if (done->row) {
        const int index = hiddenRows_->indexOf(done->row.data());
        if (index >= 0) {
            discardRow(hiddenRows_->takeAt(index));
        }
    }
    // The empty placeholder waits until the last fade ends, so rows still fading are not swept
    // away by a rebuild.
    if (hiddenApps_.isEmpty() && fades_.empty()) {
        rebuildHiddenRows();
    }
    // The store is told last. done lives until the end of the function, so its layer outlives this
    // call.
    operations_.unhideApp(done->app);
}

std::optional<double> AppsTabView::fadingRowOpacity(const QString& appId) const
{
    for (const auto& fade : fades_) {
        if (fade->app->id() == appId) {
            // Returns the first matching fade's presentation value, which runs from 1 down to 0
            // over unhideFadeDuration.
            return fade->layer.presentation().opacity;
        }
    }
    return std::nullopt;
}

void AppsTabView::refreshHiddenHeader()
{
    const QString base = localized("Hidden Apps", "Apps tab");
    // For example, "Hidden Apps (3)" with three apps hidden, and just "Hidden Apps" with none.
    hiddenSection_->setHeader(hiddenApps_.isEmpty() ? base : base + QStringLiteral(" (%1)").arg(hiddenApps_.size()));
}

} // namespace ambrix
