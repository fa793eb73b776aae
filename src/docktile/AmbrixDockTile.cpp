#include "docktile/AmbrixDockTile.h"

#include "docktile/SharedDefaults.h"
#include "platform/system/DistributedNotification.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

#include <dlfcn.h>

#include <optional>

namespace ambrix {

namespace {

const QString kAppIconKey = QStringLiteral("AppIcon");
const QString kIconAppearanceThemeKey = QStringLiteral("AppleIconAppearanceTheme");
// From this system version on, an image may have a form of its own, named with this ending.
constexpr int kSecondImageSetVersion = 27;
const QString kSecondImageSetEnding = QStringLiteral("-27");

// The first part of the tile images' names; none for the application's own icon.
std::optional<QString> tileImageBaseName(AppIconType type)
{
    switch (type) {
    case AppIconType::ambrix: return std::nullopt;
    case AppIconType::brand: return QStringLiteral("Brand");
    case AppIconType::classic:
    case AppIconType::classicDark: return QStringLiteral("Classic");
    case AppIconType::rocket: return QStringLiteral("Rocket");
    }
    return std::nullopt;
}

// The folder that holds this library: the plug-in's bundle.
QString bundleOfThisLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bundleOfThisLibrary), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

AmbrixDockTile::AmbrixDockTile()
    : iconThemeWatch_(SharedDefaults::global().filePath()), dockTilePlugInBundle_(bundleOfThisLibrary())
{
    // The suite is opened here, on first use.
    SharedDefaults::suite();
}

AmbrixDockTile::~AmbrixDockTile()
{
    removeSubscriptions();
}

void AmbrixDockTile::setDockTile(const std::shared_ptr<platform::DockTile>& tile)
{
    dockTile_ = tile;
    // Also when a tile replaces another without a nil in between: the earlier subscriptions go
    // first, or every change would redraw once for each tile ever handed over.
    removeSubscriptions();
    if (!tile) {
        return;
    }

    updateDockIcon(*tile);

    // The appearance: the current value at once (so a new tile is drawn a second time right
    // here), then each new value that differs from the one before.
    std::optional<bool> lastDark;
    auto deliver = [this, tile, lastDark]() mutable {
        const bool dark = appearance_.isDark();
        if (lastDark == dark) {
            return;
        }
        lastDark = dark;
        updateDockIcon(*tile);
    };
    deliver();
    appearancePublisher_ = connect(&appearance_, &TileAppearance::changed, this, deliver);

    // The icon theme may have changed whenever the global preferences were written.
    QPointer<AmbrixDockTile> self(this);
    iconThemeObserver_ = connect(&iconThemeWatch_, &IconThemeWatch::changed, this, [self, tile] {
        if (self) {
            self->updateDockIcon(*tile);
        }
    });
    iconThemeWatch_.start();

    observingAppIconChanged_ = platform::DistributedNotification::addObserver(
        this, SLOT(appIconDidChange()), platform::DistributedNotification::appIconChanged());
}

void AmbrixDockTile::removeSubscriptions()
{
    if (appearancePublisher_) {
        disconnect(appearancePublisher_);
        appearancePublisher_ = {};
    }
    if (observingAppIconChanged_) {
        platform::DistributedNotification::removeObserver(this, SLOT(appIconDidChange()),
                                                          platform::DistributedNotification::appIconChanged());
        observingAppIconChanged_ = false;
    }
    if (iconThemeObserver_) {
        disconnect(iconThemeObserver_);
        iconThemeObserver_ = {};
    }
    iconThemeWatch_.stop();
}

void AmbrixDockTile::appIconDidChange()
{
    if (const std::shared_ptr<platform::DockTile> tile = dockTile_.lock()) {
        updateDockIcon(*tile);
    }
}

AppIconType AmbrixDockTile::appIcon() const
{
    const std::optional<qint64> raw = SharedDefaults::suite().integer(kAppIconKey);
    return raw ? appIconTypeFromRaw(*raw).value_or(AppIconType::ambrix) : AppIconType::ambrix;
}

AppIconSuffix AmbrixDockTile::currentIconSuffix() const
{
    return resolveIconSuffix(!appearance_.isDark(), SharedDefaults::global().string(kIconAppearanceThemeKey));
}

void AmbrixDockTile::updateDockIcon(platform::DockTile& tile)
{
    const std::optional<QString> baseName = tileImageBaseName(appIcon());
    if (!baseName) {
        // The Dock shows the application's own icon.
        tile.setContentImage(QImage());
        tile.display();
        return;
    }
    const QString name = *baseName + rawValue(currentIconSuffix());
    QImage image;
    if (tile.systemMajorVersion() >= kSecondImageSetVersion) {
        image = imageResource(name + kSecondImageSetEnding);
    }
    if (image.isNull()) {
        image = imageResource(name);
    }
    if (image.isNull()) {
        // Without its image the tile keeps what it showed.
        return;
    }
    tile.setContentImage(image);
    tile.display();
}

QImage AmbrixDockTile::imageResource(const QString& name) const
{
    if (dockTilePlugInBundle_.isEmpty()) {
        return {};
    }
    QImageReader reader(resourcesFolder() + QLatin1Char('/') + name + QStringLiteral(".png"), "png");
    return reader.read();
}

} // namespace ambrix
