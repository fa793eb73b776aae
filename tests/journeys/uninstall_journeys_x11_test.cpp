// The uninstaller as a person uses it, on a home that a desktop has filled: each application is
// uninstalled from its tile's menu with everything ticked as the window offers it, and only its
// bundle and its own files leave the home; every other file stays byte for byte.
#include "JourneyFixture.h"
#include "uninstall/SandboxHome.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>

namespace ambrix::test::journeys {
namespace {

class UninstallJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The sandbox's applications instead of the usual ones.
        ASSERT_TRUE(QDir(home_ + QStringLiteral("/Applications")).removeRecursively());
        SampleAppOptions options;
        for (const sandbox::App& app : sandbox::apps()) {
            options.names.append(app.name);
            options.identifiers.append(app.bundleId);
        }
        options.count = static_cast<int>(options.names.size());
        options.iconSizes = {128};
        const SampleAppSet set = makeSampleApps(home_ + QStringLiteral("/Applications"), options);
        ASSERT_TRUE(set.ok()) << set.error.toStdString();
        // The launcher makes its own files itself: the sandbox adds only everyone else's.
        ASSERT_TRUE(sandbox::makeDesktop(home_, root_.path() + QStringLiteral("/bin"), false));
        // The programs of the desktop are on the PATH the launcher inherits.
        savedPath_ = qgetenv("PATH");
        savedStateHome_ = qgetenv("XDG_STATE_HOME");
        qputenv("PATH", (root_.path() + QStringLiteral("/bin:")).toUtf8() + savedPath_);
        qputenv("XDG_STATE_HOME", (home_ + QStringLiteral("/.local/state")).toUtf8());
    }

    void TearDown() override
    {
        Journey::TearDown();
        qputenv("PATH", savedPath_);
        if (savedStateHome_.isEmpty()) {
            qunsetenv("XDG_STATE_HOME");
        } else {
            qputenv("XDG_STATE_HOME", savedStateHome_);
        }
    }

    // What the launcher writes itself while it runs, and the Trash that receives the items.
    QStringList unhashed() const
    {
        QStringList paths = sandbox::launcherOwnPaths();
        paths.append(QStringLiteral(".local/share/Trash"));
        paths.append(QStringLiteral(".local/share/mime")); // the backups' file type, written at start
        return paths;
    }

    static bool isUnder(const QString& relative, const QStringList& folders)
    {
        return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
            return relative == folder || relative.startsWith(folder + u'/');
        });
    }

    // Every entry of the home folder but the unhashed ones: a file by its bytes' hash, a link by
    // its target, a folder by being there.
    QMap<QString, QByteArray> manifest() const
    {
        QMap<QString, QByteArray> entries;
        const QStringList skipped = unhashed();
        QDirIterator walk(home_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QString relative = path.mid(home_.size() + 1);
            if (isUnder(relative, skipped)) {
                continue;
            }
            const QFileInfo info(path);
            if (info.isSymLink()) {
                entries.insert(relative, "link:" + info.symLinkTarget().toUtf8());
            } else if (info.isDir()) {
                entries.insert(relative, "folder");
            } else {
                QFile file(path);
                entries.insert(relative, file.open(QIODevice::ReadOnly)
                                             ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                                             : QByteArray("unreadable"));
            }
        }
        return entries;
    }

    QByteArray savedPath_;
    QByteArray savedStateHome_;
};

// Each application of the sandbox, uninstalled from its tile's menu with everything ticked: its
// bundle and its own files are in the Trash, and the rest of the home (the launcher's own files
// included, which stay in place) is as it was.
TEST_F(UninstallJourney, EachApplicationTakesOnlyItsOwnFiles)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    for (const sandbox::App& app : sandbox::apps()) {
        SCOPED_TRACE(app.name.toStdString());
        const QStringList grid = namesOf(storedApps());
        const qsizetype index = grid.indexOf(app.name);
        ASSERT_GE(index, 0) << grid.join(u',').toStdString();
        const QMap<QString, QByteArray> before = manifest();
        QStringList leaving = {QStringLiteral("Applications/") + app.name + QStringLiteral(".app")};
        leaving.append(app.offered);
        for (const QString& relative : leaving) {
            ASSERT_TRUE(before.contains(relative)) << relative.toStdString();
        }

        // The tile's menu, then its last entry, "Uninstall".
        click(cellCentre(int(index)), 3);
        ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); }, 3000)) << "no menu";
        pause(150);
        key(QStringLiteral("Up"));
        pause(100);
        key(QStringLiteral("Return"));
        std::optional<ShownWindow> window;
        ASSERT_TRUE(waitFor([&] { return (window = otherWindow(560)).has_value(); }, 5000)) << "no uninstall window";
        pause(800); // the scan
        keep(screen(), QStringLiteral("journey-uninstall-") + app.name);
        // "Move to Trash", at the footer's right end; it takes clicks once the scan has ended.
        const QString bundle = home_ + QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
        for (int attempt = 0; attempt < 5 && QFileInfo::exists(bundle); ++attempt) {
            click(window->frame.bottomRight() - QPoint(70, 34));
            waitFor([&] { return !QFileInfo::exists(bundle); }, 2000);
        }
        ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(bundle) && !otherWindow(560).has_value(); }, 10000))
            << "the bundle is still there";
        ASSERT_TRUE(waitFor([&] { return !namesOf(storedApps()).contains(app.name); }, 10000));
        pause(300);

        QMap<QString, QByteArray> expected = before;
        for (auto entry = expected.begin(); entry != expected.end();) {
            entry = isUnder(entry.key(), leaving) ? expected.erase(entry) : std::next(entry);
        }
        const QMap<QString, QByteArray> after = manifest();
        QStringList changed;
        for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry) {
            if (after.value(entry.key()) != entry.value()) {
                changed.append(entry.key());
            }
        }
        for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
            if (!expected.contains(entry.key())) {
                changed.append(entry.key());
            }
        }
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
        for (const QString& relative : leaving) {
            EXPECT_TRUE(QFileInfo::exists(home_ + QStringLiteral("/.local/share/Trash/files/") + QFileInfo(relative).fileName()))
                << relative.toStdString();
        }
        ASSERT_TRUE(launcherShown());
    }
    // The launcher's own files are where they were, and none of them went to the Trash.
    EXPECT_TRUE(QFileInfo::exists(settingsPath_));
    EXPECT_TRUE(QFileInfo::exists(home_ + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite")));
    QDirIterator trashed(home_ + QStringLiteral("/.local/share/Trash/info"), QDir::Files);
    while (trashed.hasNext()) {
        QFile info(trashed.next());
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(info.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("Ambrix/")) || text.contains(QStringLiteral("app.veltrano")))
            << text.toStdString();
    }
}

} // namespace
} // namespace ambrix::test::journeys
