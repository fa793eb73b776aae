// Show in File Manager and Get Info reach the desktop's file manager over the session bus: the path
// travels as a file URI value, whatever characters it holds, and without a file manager the
// parent folder is opened instead.
#include "CellTestSupport.h"

#include "cells/AppTileMenu.h"
#include "cells/LaunchpadAppView.h"
#include "platform/workspace/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>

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

// Receives what the desktop would open with its default handler.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl& url) { opened.append(url); }
};

class AppTileMenuBusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isConnected()); }

    void TearDown() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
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

TEST_F(AppTileMenuBusTest, WithoutAFileManagerTheParentFolderOpens)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "openUrl");
    for (const QString& path : {QStringLiteral("/Applications/The \"Best\" App.app"),
                                QStringLiteral("/home/me/Apps/100% Sure.app/")}) {
        SCOPED_TRACE(path.toStdString());
        recorder.opened.clear();
        tileAt(path)->showAppInFileManager();
        ASSERT_TRUE(waitUntil([&] { return !recorder.opened.isEmpty(); }));
        const QString parent = path.startsWith(QLatin1String("/home")) ? QStringLiteral("/home/me/Apps")
                                                                        : QStringLiteral("/Applications");
        EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(parent)});
    }

    // The information window has no stand-in: its failure is reported to the caller.
    QString failure;
    platform::showItemPropertiesInFileManager(QStringLiteral("/Applications/Notes.app"),
                                              [&](const QString& error) { failure = error; });
    ASSERT_TRUE(waitUntil([&] { return !failure.isEmpty(); }));
    drainMainQueue();
    EXPECT_EQ(recorder.opened.size(), 1) << "no folder is opened for the information window";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "app_tile_menu_dbus_test.moc"
