#include "docktile/TileAppearance.h"

#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace ambrix {

namespace {

using platform::ColorScheme;
namespace PortalColorScheme = platform::PortalColorScheme;

bool paletteIsDark()
{
    if (!qGuiApp) {
        return false;
    }
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

} // namespace

TileAppearance::TileAppearance(QObject* parent) : QObject(parent)
{
    // Only the portal's own connection is heard. The slot takes the whole message: it needs no
    // conversion of the arguments to types of this library's own registration.
    PortalColorScheme::connectChanges(QDBusConnection::sessionBus(), PortalColorScheme::desktopService, this,
                                      SLOT(onSettingChanged(QDBusMessage)));
    if (qGuiApp) {
        qGuiApp->installEventFilter(this);
    }
}

bool TileAppearance::isDark() const
{
    askPortalOnce();
    if (scheme_ == ColorScheme::dark) {
        return true;
    }
    if (scheme_ == ColorScheme::light) {
        return false;
    }
    return paletteIsDark();
}

bool TileAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}

void TileAppearance::onSettingChanged(const QDBusMessage& message)
{
    std::optional<ColorScheme> scheme;
    if (!PortalColorScheme::isChange(message, &scheme)) {
        return;
    }
    asked_ = true;
    scheme_ = scheme;
    emit changed();
}

void TileAppearance::askPortalOnce() const
{
    if (asked_) {
        return;
    }
    asked_ = true;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const PortalColorScheme::Answer answer = PortalColorScheme::read(bus, PortalColorScheme::desktopService, kPortalTimeoutMs);
    if (!answer.timedOut) {
        scheme_ = answer.scheme;
        return;
    }
    // A portal that is still starting answers later; until then the palette decides.
    auto* self = const_cast<TileAppearance*>(this);
    PortalColorScheme::readLater(bus, PortalColorScheme::desktopService, self, [self](std::optional<ColorScheme> scheme) {
        if (scheme != self->scheme_) {
            self->scheme_ = scheme;
            emit self->changed();
        }
    });
}

} // namespace ambrix
