// The program as a Linux desktop sees it: every window names the desktop entry and carries the
// application's icon, the entry's StartupWMClass is the windows' class, the preferences window is
// titled, and one run teaches the MIME database the backup file type.
#include "JourneyFixture.h"

#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ambrix::test::journeys {
namespace {

// Another connection to the test's X server, to read the program's window properties.
class PropertyReader {
public:
    PropertyReader() : conn_(xcb_connect(nullptr, nullptr)) {}
    ~PropertyReader() { xcb_disconnect(conn_); }

    bool ok() const { return !xcb_connection_has_error(conn_); }

    // The raw bytes of a property (any type), empty when it is not set.
    QByteArray bytes(xcb_window_t window, const char* name)
    {
        const xcb_atom_t atom = intern(name);
        if (atom == XCB_ATOM_NONE) {
            return {};
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20), nullptr);
        if (!reply) {
            return {};
        }
        // The value's length in bytes (xcb counts the format's units into it).
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    // The widths and heights of the pictures of _NET_WM_ICON, in order.
    QList<QSize> iconSizes(xcb_window_t window)
    {
        const QByteArray raw = bytes(window, "_NET_WM_ICON");
        const auto* values = reinterpret_cast<const quint32*>(raw.constData());
        const qsizetype count = raw.size() / 4;
        QList<QSize> sizes;
        for (qsizetype at = 0; at + 2 <= count;) {
            const QSize size(int(values[at]), int(values[at + 1]));
            sizes << size;
            at += 2 + qsizetype(size.width()) * size.height();
        }
        return sizes;
    }

private:
    xcb_atom_t intern(const char* name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 1, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* conn_;
};

// The desktop entry of the source tree (the tests know the tree by its sample-bundle script).
QString desktopEntryPath()
{
    const QString script = qEnvironmentVariable("AMBRIX_SAMPLE_BUNDLES");
    if (script.isEmpty()) {
        return {};
    }
    return QDir::cleanPath(QFileInfo(script).absolutePath() + QStringLiteral("/../resources/linux/app.veltrano.Ambrix.desktop"));
}

QString entryValue(const QString& entry, const QString& key)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
        }
    }
    return {};
}

using DesktopJourney = Journey;

TEST_F(DesktopJourney, EveryWindowNamesTheDesktopEntryAndCarriesTheIcon)
{
    PropertyReader x;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    key(QStringLiteral("ctrl+comma"));
    std::optional<ShownWindow> preferences;
    ASSERT_TRUE(waitFor([&] { return (preferences = otherWindow(400)).has_value(); }, 4000)) << "no preferences";
    pause(300);

    const QList<ShownWindow> windows = shownWindows();
    ASSERT_GE(windows.size(), 2);
    for (const ShownWindow& window : windows) {
        SCOPED_TRACE(window.id.toStdString());
        const auto id = static_cast<xcb_window_t>(window.id.toUInt());
        EXPECT_EQ(x.bytes(id, "WM_CLASS"), QByteArray("Ambrix\0Ambrix\0", 14));
        EXPECT_EQ(x.bytes(id, "_GTK_APPLICATION_ID"), "app.veltrano.Ambrix");
        EXPECT_EQ(x.bytes(id, "_KDE_NET_WM_DESKTOP_FILE"), "app.veltrano.Ambrix");
        const QList<QSize> sizes = x.iconSizes(id);
        EXPECT_TRUE(sizes.contains(QSize(16, 16))) << sizes.size();
        EXPECT_TRUE(sizes.contains(QSize(128, 128))) << sizes.size();
    }
    const auto preferencesId = static_cast<xcb_window_t>(preferences->id.toUInt());
    EXPECT_EQ(x.bytes(preferencesId, "_NET_WM_NAME"), "General");

    // The desktop entry matches these windows by their class, and passes the validator.
    const QString entry = desktopEntryPath();
    if (entry.isEmpty()) {
        GTEST_SKIP() << "the source tree is not known";
    }
    EXPECT_EQ(entryValue(entry, QStringLiteral("StartupWMClass")), QStringLiteral("Ambrix"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Icon")), QStringLiteral("app.veltrano.Ambrix"));
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        QProcess validator;
        validator.setProcessChannelMode(QProcess::MergedChannels);
        validator.start(QStringLiteral("desktop-file-validate"), {entry});
        ASSERT_TRUE(validator.waitForFinished(10000));
        EXPECT_EQ(validator.exitCode(), 0);
        EXPECT_EQ(validator.readAll(), QByteArray()) << "the validator has something to say";
    }
}

TEST_F(DesktopJourney, OneRunTeachesTheMimeDatabaseTheBackupType)
{
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        GTEST_SKIP() << "update-mime-database is not installed";
    }
    ASSERT_TRUE(start()) << log().toStdString();
    // Built from the description the program writes at start, off its main thread.
    const QString globs = home_ + QStringLiteral("/.local/share/mime/globs2");
    EXPECT_TRUE(waitFor([&] { return readFile(globs).contains("application/x-ambrix-backup:*.ambrix"); }, 15000))
        << globs.toStdString();
}

} // namespace
} // namespace ambrix::test::journeys
