// Show in File Manager and Get Info reach the desktop's file manager over the session bus: the path
// travels as a file URI value, whatever characters it holds; without a file manager the parent
// folder is opened instead, and what cannot be done at all is told in an alert.
#include "CellTestSupport.h"

#include "cells/AppTileMenu.h"
#include "cells/LaunchpadAppView.h"
#include "platform/workspace/FileManagerReveal.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QMessageBox>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// Stands in for the desktop's file manager on the private session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shownItems;
    QList<QStringList> shownProperties;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shownItems.append(uris); }
    void ShowItemProperties(const QStringList& uris, const QString&) { shownProperties.append(uris); }
};

class AppTileMenuBusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isConnected()); }

    void TearDown() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        drainMainQueue();
    }

    void registerFileManager()
    {
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    static std::unique_ptr<LaunchpadAppView> tileAt(const QString& path)
    {
        auto tile = std::make_unique<LaunchpadAppView>(makeAppGroup(makeApp({.path = path})));
        tile->resize(100, 100);
        return tile;
    }

    // The alerts on screen now.
    static QList<QMessageBox*> shownAlerts()
    {
        QList<QMessageBox*> alerts;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* alert = qobject_cast<QMessageBox*>(widget); alert && alert->isVisible()) {
                alerts.append(alert);
            }
        }
        return alerts;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeFileManager fileManager;
    CellIconFixture icons;
};

struct OddPath {
    const char* name;
    QString path;
    QString uri;
};

const OddPath kOddPaths[] = {
    {"spaces", QStringLiteral("/Applications/My Great App.app"),
     QStringLiteral("file:///Applications/My%20Great%20App.app")},
    {"double quotes", QStringLiteral("/Applications/The \"Best\" App.app"),
     QStringLiteral("file:///Applications/The%20%22Best%22%20App.app")},
    {"a single quote", QStringLiteral("/Applications/Bob's App.app"), QStringLiteral("file:///Applications/Bob's%20App.app")},
    {"a backslash", QStringLiteral("/Applications/Back\\slash.app"), QStringLiteral("file:///Applications/Back%5Cslash.app")},
    {"percent signs", QStringLiteral("/Applications/100% Sure %41.app"),
     QStringLiteral("file:///Applications/100%25%20Sure%20%2541.app")},
    {"a trailing slash", QStringLiteral("/home/me/Applications/Notes.app/"),
     QStringLiteral("file:///home/me/Applications/Notes.app")},
};

} // namespace

TEST_F(AppTileMenuBusTest, TheFileManagerGetsTheExactUriOfOddPaths)
{
    registerFileManager();
    for (const OddPath& odd : kOddPaths) {
        SCOPED_TRACE(odd.name);
        fileManager.shownItems.clear();
        fileManager.shownProperties.clear();
        const auto tile = tileAt(odd.path);
        tile->showAppInFileManager();
        tile->showAppInfo();
        ASSERT_TRUE(waitUntil([&] { return !fileManager.shownItems.isEmpty() && !fileManager.shownProperties.isEmpty(); }));
        EXPECT_EQ(fileManager.shownItems, QList<QStringList>{{odd.uri}});
        EXPECT_EQ(fileManager.shownProperties, QList<QStringList>{{odd.uri}});
        QString exact = odd.path;
        if (exact.endsWith(QLatin1Char('/'))) {
            exact.chop(1);
        }
        EXPECT_EQ(QUrl(fileManager.shownItems[0][0]).toLocalFile(), exact) << "the path arrives unchanged";
    }
}

// Without a file manager on the bus, the parent folder goes to the desktop's handler for folders
// (a stand-in xdg-open on the PATH here); when that fails too, or for the information window,
// which has no fallback, an alert names the application's path instead of nothing at all.
TEST_F(AppTileMenuBusTest, WithoutAFileManagerTheParentFolderOpensOrAnAlertNamesThePath)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("opened"));
    const auto installOpener = [&](int exitCode) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                         .arg(record)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    const auto opened = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };

    // A handler that opens the folder: no alert.
    installOpener(0);
    tileAt(QStringLiteral("/home/me/Apps/100% Sure.app/"))->showAppInFileManager();
    ASSERT_TRUE(waitUntil([&] { return !opened().isEmpty(); }));
    EXPECT_EQ(opened(), QStringList{QStringLiteral("file:///home/me/Apps")});
    drainMainQueue();
    EXPECT_TRUE(shownAlerts().isEmpty());

    // A handler that fails, no handler at all, and the information window: an alert each time.
    const QString app = QStringLiteral("/Applications/The \"Best\" App.app");
    installOpener(3);
    tileAt(app)->showAppInFileManager();
    ASSERT_TRUE(waitUntil([&] { return shownAlerts().size() == 1; }));
    QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
    tileAt(app)->showAppInFileManager();
    ASSERT_TRUE(waitUntil([&] { return shownAlerts().size() == 2; }));
    tileAt(app)->showAppInfo();
    ASSERT_TRUE(waitUntil([&] { return shownAlerts().size() == 3; }));
    qputenv("PATH", path);

    QStringList titles;
    for (QMessageBox* alert : shownAlerts()) {
        titles.append(alert->text());
        EXPECT_TRUE(alert->informativeText().contains(app)) << alert->informativeText().toStdString();
        alert->close();
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Could Not Get Info", "Could Not Show in File Manager",
                                   "Could Not Show in File Manager"}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "app_tile_menu_dbus_test.moc"
