/*
 * Shows the launcher's tray icon and carries out its menu. showStatusItem only marks the item as
 * due and makes it on a later turn of the main queue, statusItem makes it at once, and
 * hideStatusItem drops icon and menu and clears the mark. The menu is rebuilt every time it opens,
 * and each entry calls one of the std::function members that the constructor fills with the
 * application's defaults, so any can be replaced. Restart and quit go through those same members.
 */
#include "system/MenuBarManager.h"

#include "app/Bundle.h"
#include "app/FeedbackForm.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "app/UpdateManager.h"
#include "grid/ApplicationRestart.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QApplication>
#include <QIconEngine>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

namespace ambrix {

namespace {

// "MenuBarIcon": a three-by-three grid of rounded tiles.
QIcon menuBarIcon()
{
    // Three 16 px tiles and two 6 px gaps take 60 of the 64 px, so origin = (64 - 48 - 12) / 2 = 2
    // px of margin on each side.
    constexpr int side = 64;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 238, 244));
    constexpr double tile = 16;
    constexpr double gap = 6;
    constexpr double origin = (side - 3 * tile - 2 * gap) / 2;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.drawRoundedRect(QRectF(origin + column * (tile + gap), origin + row * (tile + gap), tile, tile), 4, 4);
        }
    }
    return QIcon(pixmap);
}

// A freedesktop theme icon looked up at its first use. Qt's own theme icon searches the theme's
// folders as soon as it is made, a few milliseconds for each of the menu's entries, and the menu
// is built while the launcher starts, long before anybody opens it.
class DeferredThemeIconEngine final : public QIconEngine {
public:
    explicit DeferredThemeIconEngine(QString name) : name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Every query goes through icon(), so the theme is searched on the first paint or size
        // request, not when the menu is built.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredThemeIconEngine"); }
    // The copy carries the name and any icon already resolved, so a clone made after use does not
    // search again.
    QIconEngine* clone() const override { return new DeferredThemeIconEngine(*this); }

private:
    const QIcon& icon()
    {
        // Resolved once; a name the theme lacks gives a null icon, which isNull then reports.
        if (!resolved_) {
            icon_ = QIcon::fromTheme(name_);
            resolved_ = true;
        }
        return icon_;
    }

    QString name_;
    QIcon icon_;
    bool resolved_ = false;
};

// The symbol of each entry, and the freedesktop icon that stands for it.
QIcon symbolIcon(const char* symbol)
{
    static const QHash<QString, QString> themeNames{
        {QStringLiteral("gear"), QStringLiteral("preferences-system")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about")},
        {QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90"), QStringLiteral("system-software-update")},
        {QStringLiteral("ellipsis.message"), QStringLiteral("mail-message-new")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("power"), QStringLiteral("application-exit")},
    };
    // Symbols missing from the table look up an empty theme name.
    return QIcon(new DeferredThemeIconEngine(themeNames.value(QString::fromLatin1(symbol))));
}

QAction* addEntry(QMenu& menu, const QString& title, const char* symbol, const QKeySequence& key = {})
{
    QAction* action = menu.addAction(symbolIcon(symbol), title);
    // The symbol stays on the action so it can be read back from the built menu.
    action->setProperty("symbolName", QString::fromLatin1(symbol));
    action->setShortcut(key);
    return action;
}

} // namespace

MenuBarManager& MenuBarManager::shared()
{
    // Made on first use and never deleted, so it lives until the process ends.
    static auto* manager = new MenuBarManager;
    return *manager;
}

MenuBarManager::MenuBarManager(QObject* parent) : QObject(parent)
{
    // The alert runs modally and counts as confirmed only when the clicked button has the accept
    // role; Escape clicks Cancel, whose reject role gives false.
    runAlert = [](QMessageBox& alert) {
        alert.exec();
        return alert.buttonRole(alert.clickedButton()) == QMessageBox::AcceptRole;
    };
    const ApplicationRestart restart = ApplicationRestart::standard();
    startProgram = restart.startDetached;
    // Quit is queued, so it runs after the current menu handler has returned.
    terminate = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    // True releases the instance name, false reclaims it.
    instanceName = [release = restart.releaseInstanceName, reclaim = restart.reclaimInstanceName](bool releasing) {
        releasing ? release() : reclaim();
    };
    openSettings = [] {
        if (PreferencesWindow::isInstalled()) {
            PreferencesWindow::shared().show();
        }
    };
    checkForUpdates = [] { UpdateManager::shared().checkForUpdates(); };
    sendFeedback = [] {
        // A launcher already on screen is raised and activated before the form opens.
        if (LauncherWindow::isInstalled() && LauncherWindow::shared().isVisible()) {
            if (QWidget* window = LauncherWindow::shared().window()) {
                window->raise();
                window->activateWindow();
            }
        }
        openFeedbackForm();
    };
    toggleLauncher = [] {
        if (LauncherWindow::isInstalled()) {
            LauncherWindow::shared().toggleLauncher();
        }
    };
}

MenuBarManager::~MenuBarManager() = default;

void MenuBarManager::writeLog(const QString& message, LogLevel level)
{
    if (log) {
        log(message, level);
    } else {
        LogManager::shared().log(message, level);
    }
}

void MenuBarManager::showStatusItem()
{
    // A second request while due does nothing. The creation is queued, and the QPointer makes a
    // queued call after the manager's deletion do nothing.
    if (shown_) {
        return;
    }
    shown_ = true;
    QPointer<MenuBarManager> weakSelf(this);
    platform::DispatchQueue::main().async([weakSelf] {
        if (weakSelf) {
            weakSelf->makeStatusItem();
        }
    });
}

QSystemTrayIcon* MenuBarManager::statusItem()
{
    // Makes the item now if it is due; returns null while hidden or before showStatusItem.
    makeStatusItem();
    return item_.get();
}

void MenuBarManager::makeStatusItem()
{
    // Hidden before it was due, or made already.
    if (!shown_ || item_) {
        return;
    }
    // Made even when no tray exists yet: at login the tray often starts after the launcher, and
    // the item shows itself as soon as a tray takes the system tray selection.
    menu_ = std::make_unique<QMenu>();
    // Built afresh each time it opens.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { buildMenu(*menu_); });
    // The menu is also filled now, before its first opening.
    buildMenu(*menu_);
    item_ = std::make_unique<QSystemTrayIcon>(menuBarIcon());
    item_->setToolTip(QStringLiteral("Ambrix"));
    item_->setContextMenu(menu_.get());
    connect(item_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { handleActivation(reason); });
    item_->show();
}

void MenuBarManager::hideStatusItem()
{
    // A queued creation still pending finds shown_ false and makes nothing; the icon goes before
    // the menu it holds as its context menu.
    shown_ = false;
    item_.reset();
    menu_.reset();
}

void MenuBarManager::handleActivation(int reason)
{
    // The context menu opens by itself on a right click.
    if (reason == QSystemTrayIcon::Trigger && toggleLauncher) {
        toggleLauncher();
    }
}

QString MenuBarManager::applicationName()
{
    // The display name wins, then the plain name, else the fixed text "N/A".
    const Bundle& bundle = Bundle::main();
    if (const std::optional<QString> name = bundle.infoString(QStringLiteral("CFBundleDisplayName"))) {
        return *name;
    }
    if (const std::optional<QString> name = bundle.infoString(QStringLiteral("CFBundleName"))) {
        return *name;
    }
    return QStringLiteral("N/A");
}

QString MenuBarManager::versionLine()
{
    const Bundle& bundle = Bundle::main();
    // Name, a space, the short version, then the build version in parentheses with no space before
    // them.
    return applicationName() + QLatin1Char(' ') + bundle.shortVersion() + QLatin1Char('(') + bundle.buildVersion()
        + QLatin1Char(')');
}

void MenuBarManager::buildMenu(QMenu& menu)
{
    // Clearing deletes the previous actions the menu owns, and their connections go with them.
    menu.clear();
    connect(addEntry(menu, localized("Settings", "Menu Item"), "gear", QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            &QAction::triggered, this, [this] {
                if (openSettings) {
                    openSettings();
                }
            });
    menu.addSeparator();
    // The version line is shown disabled, so it cannot be clicked.
    addEntry(menu, versionLine(), "info.circle")->setEnabled(false);
    connect(addEntry(menu, localized("Check for Update", "Menu Item"), "arrow.trianglehead.2.clockwise.rotate.90"),
            &QAction::triggered, this, [this] {
                if (checkForUpdates) {
                    checkForUpdates();
                }
            });
    connect(addEntry(menu, localized("Send Feedback", "Menu Item"), "ellipsis.message"), &QAction::triggered, this, [this] {
        if (sendFeedback) {
            sendFeedback();
        }
    });
    menu.addSeparator();
    connect(addEntry(menu, localized("Restart", "Menu Item"), "arrow.clockwise"), &QAction::triggered, this,
            [this] { restartApp(); });
    connect(addEntry(menu, localized("Quit", "Menu Item"), "power", QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, [this] { confirmQuit(); });
}

std::unique_ptr<QMessageBox> MenuBarManager::makeQuitAlert() const
{
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowFlag(Qt::WindowStaysOnTopHint);
    alert->setText(localized("Are you sure you want to quit %1?", "Alert Title").arg(applicationName()));
    alert->setInformativeText(localized("Once quit, Ambrix won’t open from shortcuts or the tray icon. ", "Alert Info"));
    QPushButton* quit = alert->addButton(localized("Quit", "Button"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(localized("Cancel", "Button"), QMessageBox::RejectRole);
    // Enter picks Quit and Escape picks Cancel.
    alert->setDefaultButton(quit);
    alert->setEscapeButton(cancel);
    return alert;
}

void MenuBarManager::confirmQuit()
{
    const std::unique_ptr<QMessageBox> alert = makeQuitAlert();
    // Terminates only when an alert runner exists and reports a confirmed quit; the alert is
    // destroyed when this returns.
    if (runAlert && runAlert(*alert) && terminate) {
        terminate();
    }
}

void MenuBarManager::restartApp()
{
    // Starts from the standard restart but routes the instance name, the start, termination and
    // failure logging through this manager's members, read when run calls them, so replaced
    // members take effect.
    ApplicationRestart restart = ApplicationRestart::standard();
    restart.releaseInstanceName = [this] {
        if (instanceName) {
            instanceName(true);
        }
    };
    restart.reclaimInstanceName = [this] {
        if (instanceName) {
            instanceName(false);
        }
    };
    restart.startDetached = startProgram;
    restart.terminate = terminate;
    restart.logFailure = [this](const QString& message) { writeLog(message, LogLevel::error); };
    restart.run();
}

} // namespace ambrix
