#pragma once

#include "app/IconAppearanceRule.h"
#include "docktile/IconThemeWatch.h"
#include "docktile/TileAppearance.h"
#include "platform/docktile/DockTilePlugIn.h"

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>

namespace ambrix {

// The Dock tile plug-in: draws the application's tile in the icon variant the user chose (the
// "AppIcon" key of the suite "app.veltrano.Ambrix") and in the light or dark form the system's
// icon appearance asks for, and redraws it when the choice, the appearance or the icon theme
// changes. It shares no code with the application at run time: the icon types and the
// light-or-dark rule are its own compiled copy, and it reads the suite's file itself.
class AmbrixDockTile final : public QObject, public platform::DockTilePlugIn {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID AMBRIX_DOCK_TILE_PLUGIN_IID)
    Q_INTERFACES(ambrix::platform::DockTilePlugIn)

public:
    AmbrixDockTile();
    ~AmbrixDockTile() override;

    void setDockTile(const std::shared_ptr<platform::DockTile>& tile) override;
    QMenu* dockMenu() override { return nullptr; }

    // The folder the tile images are looked up in: Resources/ beside the plug-in library.
    QString resourcesFolder() const { return dockTilePlugInBundle_ + QStringLiteral("/Resources"); }

public slots:
    // "Ambrix.AppIconChanged" arrived.
    void appIconDidChange();

private:
    // The stored choice, read afresh; a missing or unknown value is the application's own icon.
    AppIconType appIcon() const;
    AppIconSuffix currentIconSuffix() const;
    void updateDockIcon(platform::DockTile& tile);
    // The bundle's image resource `name`, or a null image.
    QImage imageResource(const QString& name) const;
    void removeSubscriptions();

    TileAppearance appearance_;
    QMetaObject::Connection appearancePublisher_;
    IconThemeWatch iconThemeWatch_;
    QMetaObject::Connection iconThemeObserver_;
    bool observingAppIconChanged_ = false;
    std::weak_ptr<platform::DockTile> dockTile_;
    QString dockTilePlugInBundle_;
};

} // namespace ambrix
