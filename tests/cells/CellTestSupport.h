#pragma once

// Fixtures of the cell tests: a stand-in for the grid around a cell, applications and groups made
// in one line, and an icon repository of the tests' own over a fake icon provider.

#include "app/LauncherWindow.h"
#include "catalog/AppIconRepository.h"
#include "catalog/LaunchpadGroup.h"
#include "cells/AppIconDraggingDelegate.h"
#include "cells/AppTileMenu.h"
#include "cells/CellIconSource.h"
#include "cells/LaunchpadCellHost.h"
#include "cells/LaunchpadGroupView.h"
#include "platform/workspace/FakeIconProvider.h"
#include "platform/workspace/FakeWorkspace.h"
#include "support/FakeLauncherWindow.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ambrix::test {

// The grid as a cell sees it: records what the cell asks for.
class GridStub : public QWidget, public LaunchpadCellHost, public AppIconDraggingDelegate {
public:
    using QWidget::QWidget;

    int uninstallModeRequests = 0;
    QList<std::pair<LaunchpadGroupView*, IconPrimaryActionSource>> openedFolders;
    bool draggingEndedFlag = false;
    int deferredRescans = 0;
    QList<std::pair<LaunchpadGroupView*, QPointF>> dragStarts;
    QList<bool> dragEnds;
    // Marks the dragging cell as the grid does when a drag starts.
    bool markDragging = true;
    // Presses that the cell passed on to the grid behind it.
    int pressesSeen = 0;
    int releasesSeen = 0;
    // What the cells' menus and title edits use; a test puts its stand-ins here.
    AppTileServices services = AppTileServices::standard();

    void enterUninstallMode() override { ++uninstallModeRequests; }
    void openFolder(LaunchpadGroupView* cell, IconPrimaryActionSource source) override
    {
        openedFolders.append({cell, source});
    }
    bool draggingEnded() const override { return draggingEndedFlag; }
    void runDeferredApplicationRescan() override { ++deferredRescans; }
    const AppTileServices& tileServices() const override { return services; }
    void beginDragging(LaunchpadGroupView* cell, const QPointF& grabOffset) override
    {
        dragStarts.append({cell, grabOffset});
        if (markDragging) {
            cell->setDragging(true);
        }
    }
    void endDragging(bool cancelled) override { dragEnds.append(cancelled); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++pressesSeen;
        event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ++releasesSeen;
        event->ignore();
    }
};

inline QString newAppId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

struct TileAppValues {
    QString name = QStringLiteral("Notes");
    QString path = {};
    QString alias = {};
    QString bundleId = QStringLiteral("app.example.notes");
    bool isSourceUnavailable = false;
    QString id = {};
};

inline LaunchpadAppPtr makeApp(TileAppValues appValues = {})
{
    LaunchpadApp::Fields fields;
    fields.id = appValues.id.isEmpty() ? newAppId() : appValues.id;
    fields.name = appValues.name;
    fields.alias = appValues.alias;
    fields.bundleId = appValues.bundleId;
    fields.isSourceUnavailable = appValues.isSourceUnavailable;
    // Each application at a path of its own unless asked otherwise: icons are keyed by path.
    fields.url = QUrl::fromLocalFile(appValues.path.isEmpty()
                                         ? QStringLiteral("/Applications/%1 %2.app").arg(appValues.name, fields.id.left(8))
                                         : appValues.path);
    return LaunchpadApp::make(std::move(fields));
}

inline LaunchpadGroupPtr makeAppGroup(const LaunchpadAppPtr& app, const QString& id = QStringLiteral("G1"))
{
    return LaunchpadGroup::make({id, QString(), {app}, 0, 0, false});
}

inline LaunchpadGroupPtr makeFolder(const QList<LaunchpadAppPtr>& apps, const QString& name = QStringLiteral("Work"),
                                    const QString& id = QStringLiteral("F1"))
{
    return LaunchpadGroup::make({id, name, apps, 0, 0, true});
}

inline QList<LaunchpadAppPtr> makeApps(int count, const QString& prefix = QStringLiteral("App"))
{
    QList<LaunchpadAppPtr> apps;
    for (int i = 0; i < count; ++i) {
        TileAppValues appValues;
        appValues.name = QStringLiteral("%1 %2").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
        apps.append(makeApp(appValues));
    }
    return apps;
}

// An icon repository of the test's own over a fake provider, installed for the cells.
class CellIconFixture {
public:
    CellIconFixture()
    {
        AppIconRepository::Configuration configuration;
        configuration.persistentCacheDirectory = makeTempDir(QStringLiteral("cell-icons"));
        configuration.iconProvider = &provider;
        repository = AppIconRepository::make(configuration);
        CellIconSource::install(repository);
    }
    ~CellIconFixture()
    {
        provider.release();
        // Let loads under way finish before the provider goes away.
        waitUntil([this] { return repository->inFlightKeys().isEmpty(); }, 5000);
        drainMainQueue();
        CellIconSource::install(nullptr);
    }

    // Puts an image into the memory cache under the application's key.
    void cache(const LaunchpadApp& app, const QImage& image)
    {
        const QImage rendered = AppIconRepository::renderIcon(image);
        repository->cache().setObject(AppIconRepository::iconKey(app), rendered, IconMemoryCache::costOf(rendered));
    }
    void setIcon(const LaunchpadApp& app, const QColor& color)
    {
        provider.setIcon(app.url().toLocalFile(), platform::WorkspaceIcon{platform::FakeIconProvider::solidImage(color), false});
    }
    // Waits for every load to be delivered and runs the completions.
    void settle()
    {
        waitUntil([this] { return repository->inFlightKeys().isEmpty(); }, 5000);
        drainMainQueue();
    }

    platform::FakeIconProvider provider;
    std::shared_ptr<AppIconRepository> repository;
};

inline QColor centreColor(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Sends a left-button event to the cell at a point of its own (Qt) coordinates.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& point,
                      Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, point, widget->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace ambrix::test
