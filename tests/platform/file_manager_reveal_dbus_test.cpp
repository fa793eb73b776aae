/*
 * Checks that revealInFileManager calls ShowItems on the org.freedesktop.FileManager1 service by
 * exporting a fake object under that name on the session bus and recording what it receives.
 */
#include "platform/workspace/FileManagerReveal.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's file manager on the private session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Arguments of the latest call, plus a count of calls, which the test polls for.
    QStringList shownUris;
    QString startupId;
    int calls = 0;

public slots:
    // The slot's name and argument types must match the D-Bus method, since ExportAllSlots exports
    // it under this exact signature.
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shownUris = uris;
        startupId = startup;
        ++calls;
    }
};

} // namespace

TEST(FileManagerReveal, AsksTheFileManagerToShowTheItemsAsFileUris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeFileManager fake;
    // The object is registered before the name is taken, so a call arriving as soon as the name
    // exists finds the path.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    ambrix::platform::revealInFileManager({QStringLiteral("/tmp/Downloads/Ambrix Logs #1.zip")});
    // The call travels over the bus, so the test waits for it instead of checking at once.
    ASSERT_TRUE(ambrix::test::waitUntil([&] { return fake.calls > 0; }));
    // The space and the "#" are percent-encoded as %20 and %23 in the file URI.
    EXPECT_EQ(fake.shownUris, QStringList{QStringLiteral("file:///tmp/Downloads/Ambrix%20Logs%20%231.zip")});
    EXPECT_TRUE(fake.startupId.isEmpty());

    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

#include "file_manager_reveal_dbus_test.moc"
