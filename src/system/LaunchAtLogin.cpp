/*
 * Picks the login item (one a test installed, else an XDG autostart entry for this executable made
 * on first use) and lets views bind to its state. Observable keeps no copy: every read asks
 * service() and every write registers or unregisters through it, with willChange sent before and
 * changed after. Toggle mirrors that state in a check box, refreshing on changed and writing back
 * when the user flips it.
 */
#include "system/LaunchAtLogin.h"

#include "platform/system/LoginItem.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace ambrix::LaunchAtLogin {

namespace {

platform::LoginItemService* installed = nullptr;

platform::LoginItemService& systemService()
{
    // Made once on first use and never freed; the executable path and the argument are fixed at
    // that moment.
    static auto* item = new platform::AutostartLoginItem(
        platform::AutostartLoginItem::autostartFolder() + QStringLiteral("/app.veltrano.Ambrix.desktop"),
        QStringLiteral("Ambrix"), QCoreApplication::applicationFilePath(),
        {launchArgument()});
    return *item;
}

} // namespace

QString launchArgument()
{
    return QStringLiteral("--launched-at-login");
}

platform::LoginItemService& service()
{
    // An installed item wins for as long as it stays installed; clearing it falls back to the same
    // system item each time.
    return installed != nullptr ? *installed : systemService();
}

void installService(platform::LoginItemService* item)
{
    installed = item;
}

bool isEnabled()
{
    return service().status() == platform::LoginItemStatus::enabled;
}

Observable& Observable::shared()
{
    static auto* observable = new Observable;
    return *observable;
}

bool Observable::isEnabled() const
{
    return LaunchAtLogin::isEnabled();
}

void Observable::setEnabled(bool enabled)
{
    emit willChange();
    platform::LoginItemService& item = service();
    std::optional<QString> error;
    if (enabled) {
        // An item that is enabled already is unregistered first, so enabling always registers
        // afresh; the unregister result is dropped on purpose.
        if (item.status() == platform::LoginItemStatus::enabled) {
            (void)item.unregisterItem();
        }
        error = item.registerItem();
    } else {
        error = item.unregisterItem();
    }
    if (error) {
        const QString line = QStringLiteral("Failed to ") + (enabled ? QStringLiteral("enable") : QStringLiteral("disable"))
            + QStringLiteral(" launch at login: ") + *error;
        if (log) {
            log(line, LogLevel::error);
        } else {
            LogManager::shared().log(line, LogLevel::error);
        }
    }
    emit changed();
}

Toggle::Toggle(const QString& label, Observable& observable, QWidget* parent)
    : QCheckBox(label, parent)
    , observable_(&observable)
{
    refresh();
    connect(&observable, &Observable::changed, this, &Toggle::refresh);
    // QPointer turns null once the observable is deleted, so a late toggle writes nothing.
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (observable_) {
            observable_->setEnabled(on);
        }
    });
}

void Toggle::refresh()
{
    if (observable_) {
        // Blocking the box's own signals keeps this refresh from firing toggled and writing the
        // value straight back.
        const QSignalBlocker blocker(this);
        setChecked(observable_->isEnabled());
    }
}

} // namespace ambrix::LaunchAtLogin
