#include "preferences/AppsTabView.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "cells/LaunchpadAppIconView.h"
#include "preferences/PreferencesArtwork.h"
#include "preferences/PreferencesOperations.h"
#include "preferences/PreferencesServices.h"
#include "preferences/SettingsRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace ambrix {

namespace {

// One row of the folder list: the whole rectangle takes the tap, and a selected row is tinted.
class DirectoryRow : public QWidget {
public:
    DirectoryRow(QWidget* content, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->addWidget(content);
    }
    void setSelected(bool selected)
    {
        setProperty("selectedRow", selected);
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!selected_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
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
        setFixedSize(glyph == Glyph::unhide ? QSize(20, 20) : QSize(24, 20));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::WindowText);
        if (!isEnabled()) {
            color.setAlphaF(0.3);
        }
        const QPointF c = QRectF(rect()).center();
        if (glyph_ == Glyph::unhide) {
            QColor fill = palette().color(QPalette::PlaceholderText);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(c, 8, 8);
            painter.setPen(QPen(palette().color(QPalette::Base), 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
            return;
        }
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
    if (QWidget* row = item->widget()) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    delete item;
}

QString fullPath(const AppDirectory& directory)
{
    return directory.path.fullPath();
}

} // namespace

AppsTabView::AppsTabView(QWidget* parent)
    : AppsTabView(PreferencesServices::current(), PreferencesOperations::current(), parent)
{
}

AppsTabView::AppsTabView(PreferencesServices& services, PreferencesOperations& operations, QWidget* parent)
    : QWidget(parent), services_(services), operations_(operations)
{
    setObjectName(QStringLiteral("AppsTabView"));
    setMinimumHeight(300);
    setMaximumHeight(540);
    build();
    NotificationChannel::center().addObserver(NotificationChannel::refreshPreferencesData, this,
                                              [this](const platform::Notification&) { reloadLists(); });
    connect(services_.appState, &AppState::settingChanged, this,
            [this] { hiddenSearchSwitch_->setOn(services_.appState->showHiddenAppsInSearch()); });
}

AppsTabView::~AppsTabView() = default;

void AppsTabView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    form_ = new CustomForm(this);
    root->addWidget(form_);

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
    connect(hiddenSearchSwitch_, &SettingsSwitch::toggledByUser, this, [this](bool on) {
        services_.appState->setShowHiddenAppsInSearch(on);
        NotificationChannel::postPreferencesChanged(PreferenceModule::hiddenAppsSearch);
    });
    hiddenSection_->addRow(
        new SettingsRow(localized("Show Hidden Apps in Search", "Apps tab"), hiddenSearchSwitch_));

    SettingsSection* hidden = form_->addSection();
    hiddenList_ = new QWidget;
    hiddenList_->setObjectName(QStringLiteral("HiddenList"));
    hiddenRows_ = new QVBoxLayout(hiddenList_);
    hiddenRows_->setContentsMargins(0, 0, 0, 0);
    hiddenRows_->setSpacing(0);
    hidden->addRow(hiddenList_);

    rebuildDirectoryRows();
    rebuildHiddenRows();
}

QWidget* AppsTabView::directoryRow(int index) const
{
    QLayoutItem* item = directoryRows_->itemAt(index);
    return item ? item->widget() : nullptr;
}

void AppsTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        reloadLists();
    }
}

void AppsTabView::reloadLists()
{
    directories_ = operations_.appDirectories ? operations_.appDirectories() : QList<AppDirectory>();
    hiddenApps_ = operations_.hiddenApps ? operations_.hiddenApps() : QList<LaunchpadAppPtr>();
    // The selection keeps its folder while it is still listed (an added folder keeps its id).
    if (selectedDirectory_) {
        const auto it = std::find_if(directories_.begin(), directories_.end(),
                                     [&](const AppDirectory& d) { return d.id == selectedDirectory_->id; });
        selectedDirectory_ = it != directories_.end() ? std::optional<AppDirectory>(*it) : std::nullopt;
    }
    rebuildDirectoryRows();
    rebuildHiddenRows();
}

void AppsTabView::rebuildDirectoryRows()
{
    while (QLayoutItem* item = directoryRows_->takeAt(0)) {
        discardRow(item);
    }
    for (const AppDirectory& directory : directories_) {
        QWidget* content = nullptr;
        if (directory.isCustom) {
            auto* toggle = new PlacardToggle(QStringLiteral("Folder"),
                                             directory.displayName() + QLatin1Char('\n') + fullPath(directory));
            toggle->setOn(directory.enabled);
            const QUuid id = directory.id;
            connect(toggle, &PlacardToggle::toggledByUser, this, [this, id](bool on) {
                for (AppDirectory& d : directories_) {
                    if (d.id == id) {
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
        const AppDirectory tapped = directory;
        auto* row = new DirectoryRow(content, [this, tapped] { selectDirectory(tapped); }, directoryList_);
        row->setProperty("directoryId", directory.id.toString());
        directoryRows_->addWidget(row);
    }
    refreshSelection();
}

void AppsTabView::refreshSelection()
{
    for (int i = 0; i < directoryRows_->count(); ++i) {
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
    const QString base = localized("Hidden Apps", "Apps tab");
    hiddenSection_->setHeader(hiddenApps_.isEmpty() ? base : base + QStringLiteral(" (%1)").arg(hiddenApps_.size()));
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
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(8);
        auto* icon = new LaunchpadAppIconView(row);
        icon->setFixedSize(20, 20);
        icon->configure(app);
        layout->addWidget(icon);
        layout->addWidget(makePlainLabel(app->name(), row), 1);
        auto* unhide = new GlyphButton(GlyphButton::Glyph::unhide, row);
        unhide->setObjectName(QStringLiteral("UnhideButton"));
        const LaunchpadAppPtr shown = app;
        connect(unhide, &QToolButton::clicked, this, [this, shown] { unhideApp(shown); });
        layout->addWidget(unhide);
        hiddenRows_->addWidget(row);
    }
}

void AppsTabView::selectDirectory(const AppDirectory& directory)
{
    selectedDirectory_ = directory.isCustom ? std::optional<AppDirectory>(directory) : std::nullopt;
    refreshSelection();
}

void AppsTabView::directoryEnabledChanged(const AppDirectory& directory)
{
    if (!operations_.setAppDirectoryEnabled(directory.id, directory.enabled)) {
        reportFolderFailure();
        return;
    }
    operations_.restartFolderMonitoring();
    NotificationChannel::center().post(NotificationChannel::scanApp);
}

void AppsTabView::chooseDirectory()
{
    QWidget* window = operations_.activeWindow ? operations_.activeWindow() : nullptr;
    if (!window) {
        return;
    }
    FileChooserRequest request;
    request.chooseFolders = true;
    QPointer<AppsTabView> weakSelf(this);
    operations_.chooseFile(window, request, [weakSelf](const std::optional<QString>& path) {
        if (weakSelf) {
            weakSelf->addChosenDirectory(path);
        }
    });
}

void AppsTabView::addChosenDirectory(const std::optional<QString>& path)
{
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
    added.path = AppDirectoryPath::forChosenFolder(*path);
    added.enabled = true;
    added.isCustom = true;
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
    selectedDirectory_.reset();
    if (!operations_.removeAppDirectory(selected.id)) {
        reportFolderFailure();
        return;
    }
    removeDirectory(selected);
    operations_.restartFolderMonitoring();
}

void AppsTabView::removeDirectory(const AppDirectory& directory)
{
    directories_.removeIf([&](const AppDirectory& d) { return d.id == directory.id; });
    rebuildDirectoryRows();
    NotificationChannel::center().post(NotificationChannel::scanApp);
}

void AppsTabView::reportFolderFailure()
{
    reloadLists();
    operations_.showAlert(localized("App Sources Not Changed", "Apps tab"),
                          localized("The folder list could not be saved. Please try again.", "Apps tab"), true);
}

void AppsTabView::unhideApp(const LaunchpadAppPtr& app)
{
    const QString id = app->id();
    hiddenApps_.removeIf([&](const LaunchpadAppPtr& a) { return a->id() == id; });
    rebuildHiddenRows();
    operations_.unhideApp(app);
}

} // namespace ambrix
