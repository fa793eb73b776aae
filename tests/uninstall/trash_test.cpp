/*
 * Exercises the freedesktop-style trash in platform::Trash and the uninstall code built on it. The
 * first tests pick free names, rename items into a temporary home trash, and write and parse
 * .trashinfo files. They also check that a failure comes back as an errno and leaves the item in
 * place with no info file behind. Cases that need other file systems run again in a child process
 * inside a user and mount namespace of their own, where tmpfs can be mounted. UninstallRemoval
 * drives AppUninstallManager through scripted existence checks, trash answers and waits to pin
 * down its retry and back-off rules, and AdministratorFallback checks which bundles the pkexec
 * route accepts and the argument list it runs.
 */
#include "UninstallFixture.h"

#include "platform/files/Trash.h"
#include "uninstall/AdministratorTrash.h"
#include "uninstall/AppUninstallManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrix {
namespace {

using platform::Trash::firstFreeName;

// A taken name gets the first free number, placed before the last extension: "Editor.app", with
// "Editor 1.app" taken, comes out as "Editor 2.app". A name with no extension, or whose only dot
// leads it, gets the number at its end, as in ".hidden 1". A free name comes back unchanged.
TEST(FreedesktopTrash, FirstFreeNameNumbersBeforeTheExtension)
{
    const QStringList taken = {"Editor.app", "Editor 1.app", "notes", ".hidden"};
    // The lookup answers from the list alone, so these cases touch no disk.
    const auto exists = [&](const QString& name) { return taken.contains(name); };
    EXPECT_EQ(firstFreeName(QStringLiteral("Other.app"), exists), QStringLiteral("Other.app"));
    EXPECT_EQ(firstFreeName(QStringLiteral("Editor.app"), exists), QStringLiteral("Editor 2.app"));
    EXPECT_EQ(firstFreeName(QStringLiteral("notes"), exists), QStringLiteral("notes 1"));
    EXPECT_EQ(firstFreeName(QStringLiteral(".hidden"), exists), QStringLiteral(".hidden 1"));
}

class FreedesktopTrashOnDisk : public test::UninstallTree {};

TEST_F(FreedesktopTrashOnDisk, RenamesIntoTheHomeTrashWithInfoThatParsesBack)
{
    // make returns the path of the file it created, the Info.plist; the bundle to trash is the
    // folder two levels above it.
    const QString first = make(QStringLiteral("Applications/Editor.app/Contents/Info.plist"));
    const QString firstBundle = root + QStringLiteral("/Applications/Editor.app");
    // One second of slack on each side, since the deletion date is written in whole seconds and
    // can read earlier than a start time taken to the millisecond.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The second argument is the data home; the home trash is its Trash subfolder, with files and
    // info folders inside.
    const platform::TrashResult moved = platform::Trash::moveToTrash(firstBundle, paths.dataHome);
    ASSERT_TRUE(moved.ok()) << moved.error;
    EXPECT_FALSE(QFileInfo::exists(firstBundle));
    const QString trash = paths.dataHome + QStringLiteral("/Trash");
    EXPECT_EQ(moved.trashedPath, trash + QStringLiteral("/files/Editor.app"));
    EXPECT_TRUE(QFileInfo::exists(moved.trashedPath + QStringLiteral("/Contents/Info.plist")));

    // A second bundle of the same name, from a folder with a space and a percent sign.
    make(QStringLiteral("Other 100%/Editor.app/Contents/Info.plist"));
    const QString second = root + QStringLiteral("/Other 100%/Editor.app");
    const platform::TrashResult again = platform::Trash::moveToTrash(second, paths.dataHome);
    ASSERT_TRUE(again.ok()) << again.error;
    // The name is already taken in files, so the second bundle gets the first free number before
    // its extension, and its info file is named after that trashed name plus .trashinfo.
    EXPECT_EQ(again.trashedPath, trash + QStringLiteral("/files/Editor 1.app"));

    const QByteArray raw = test::readFile(trash + QStringLiteral("/info/Editor 1.app.trashinfo"));
    // The Path line is percent-encoded: the percent sign of "Other 100%" must appear as %25 and
    // the space as %20, and parseTrashInfo must turn them back into the exact original path.
    EXPECT_TRUE(raw.contains("Path=") && raw.contains("%25") && raw.contains("%20")) << raw.constData();
    const platform::TrashInfo info = platform::Trash::parseTrashInfo(raw);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.originalPath, second);
    EXPECT_GE(info.deletionDate, before);
    EXPECT_LE(info.deletionDate, QDateTime::currentDateTime().addSecs(1));
    // The first bundle's info file still parses to its own original path, so the second move did
    // not overwrite it.
    EXPECT_EQ(platform::Trash::parseTrashInfo(test::readFile(trash + QStringLiteral("/info/Editor.app.trashinfo"))).originalPath,
              firstBundle);
    // first is never checked; Q_UNUSED keeps the compiler from warning about it.
    Q_UNUSED(first);
}

TEST_F(FreedesktopTrashOnDisk, ReturnsTheErrnoAndLeavesNoInfoBehind)
{
    // A missing source comes back as ENOENT in the result's error field.
    const platform::TrashResult missing = platform::Trash::moveToTrash(root + QStringLiteral("/nothing"), paths.dataHome);
    EXPECT_EQ(missing.error, ENOENT);

    // A file in a folder the user may not write to: the rename fails with EACCES.
    const QString locked = make(QStringLiteral("locked/file"));
    // Owner read and search only: the file can be seen, but nothing can be renamed out of its
    // folder.
    QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const platform::TrashResult denied = platform::Trash::moveToTrash(locked, paths.dataHome);
    // Write permission is given back straight away, before any check, so the fixture can delete
    // the tree afterwards.
    QFile::setPermissions(root + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root bypasses permission checks, so the rename could succeed there; the EACCES checks run
    // only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(denied.error, EACCES);
        EXPECT_TRUE(QFileInfo::exists(locked));
        // The failed move leaves the info folder empty, so no .trashinfo points at an item that
        // never arrived.
        EXPECT_TRUE(QDir(paths.dataHome + QStringLiteral("/Trash/info")).isEmpty());
    }
}

TEST_F(FreedesktopTrashOnDisk, PlantedLinksInThePlaceOfTheTrashAreRefused)
{
    // A folder with real files that a planted link would have the trash write into.
    make(QStringLiteral("decoy/files/kept.txt"), "kept");
    // The decoy is shaped like a trash, with one file and one info entry, so anything written
    // through a planted link would show in its listing.
    make(QStringLiteral("decoy/info/kept.txt.trashinfo"), "[Trash Info]\n");
    const QString decoy = root + QStringLiteral("/decoy");
    // Lists every entry under the decoy, hidden ones and subfolders included, sorted so that two
    // listings compare equal only when no entry was added, removed or renamed.
    const auto decoyListing = [&] {
        QStringList entries;
        QDirIterator walk(decoy, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            entries.append(walk.next());
        }
        entries.sort();
        return entries;
    };
    const QStringList before = decoyListing();
    const QString trash = paths.dataHome + QStringLiteral("/Trash");

    // The Trash itself a link, then its "files" folder a link.
    ASSERT_TRUE(QFile::link(decoy, trash));
    const QString victim = make(QStringLiteral("home/al/notes.txt"), "mine");
    // With the Trash folder itself a symbolic link to the decoy, moveToTrash refuses with ENOTDIR
    // and the item keeps its content.
    EXPECT_EQ(platform::Trash::moveToTrash(victim, paths.dataHome).error, ENOTDIR);
    EXPECT_EQ(test::readFile(victim), QByteArray("mine"));
    // The link is removed so that a real Trash folder can be made in its place for the second
    // case.
    ASSERT_TRUE(QFile::remove(trash));

    // The trailing slash makes a folder: a real Trash with its info folder, into which only files
    // is then planted as a link.
    make(QStringLiteral("home/al/.local/share/Trash/info/"));
    ASSERT_TRUE(QFile::link(decoy + QStringLiteral("/files"), trash + QStringLiteral("/files")));
    EXPECT_EQ(platform::Trash::moveToTrash(victim, paths.dataHome).error, ENOTDIR);
    EXPECT_EQ(test::readFile(victim), QByteArray("mine"));
    // Refusal comes before any info file is written, and the decoy's listing still matches the one
    // taken before both attempts.
    EXPECT_TRUE(QDir(trash + QStringLiteral("/info")).isEmpty());
    EXPECT_EQ(decoyListing(), before);
}

TEST_F(FreedesktopTrashOnDisk, AFailedMoveTakesAwayTheTrashFoldersItMade)
{
    // Trashing the folder that holds the Trash: the folders are made, then the rename fails.
    const QString outer = make(QStringLiteral("outer/"));
    make(QStringLiteral("outer/data.txt"));
    // The data home lies inside the folder being trashed, so the Trash folders are created inside
    // outer before the rename is tried.
    const QString dataHome = outer + QStringLiteral("/share");
    const platform::TrashResult result = platform::Trash::moveToTrash(outer, dataHome);
    // Renaming a folder into one of its own subfolders fails with EINVAL, which comes back
    // unchanged.
    EXPECT_EQ(result.error, EINVAL);
    EXPECT_TRUE(QFileInfo::exists(outer + QStringLiteral("/data.txt")));
    // The Trash folder made for this move is gone again, so a failed move leaves no empty trash
    // inside the item.
    EXPECT_FALSE(QFileInfo::exists(dataHome + QStringLiteral("/Trash")));
}

// The Trash of another device and of a mount point need file systems mounted for the test. A
// user and mount namespace of its own lets this executable mount them without privileges: the
// test runs the TrashInMountNamespace cases again inside one.
TEST(FreedesktopTrashOnAnotherDevice, CasesRunInAMountNamespaceOfTheirOwn)
{
    // The unshare program makes the namespaces; without it the other-device cases cannot run, and
    // the test is skipped.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        GTEST_SKIP() << "no unshare program here";
    }
    // --map-root-user makes the current user root inside the new user namespace; the trailing --
    // ends unshare's own options, so the command after it is run as given.
    const QStringList namespaceArguments = {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                            QStringLiteral("--mount"), QStringLiteral("--")};
    // A trial run of true tells a system that forbids unprivileged user namespaces apart from a
    // real failure: the first is a skip, not a failure.
    QProcess probe;
    probe.start(unshare, namespaceArguments + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        GTEST_SKIP() << "this system allows no user namespaces: " << probe.readAllStandardError().toStdString();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TrashInMountNamespace::SetUp looks for this variable; without it those cases skip
    // themselves.
    environment.insert(QStringLiteral("AMBRIX_IN_MOUNT_NAMESPACE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Merged channels put gtest's summary and any failure text into one stream for the checks and
    // messages below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child reruns this same test binary, filtered to the namespace cases only.
    child.start(unshare, namespaceArguments
                             + QStringList{QCoreApplication::applicationFilePath(),
                                           QStringLiteral("--gtest_filter=TrashInMountNamespace.*")});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A zero exit code would also come back if every case skipped; the summary line proves that
    // all three cases ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << output.toStdString();
}

class TrashInMountNamespace : public test::UninstallTree {
protected:
    void SetUp() override
    {
        // Only the child started by FreedesktopTrashOnAnotherDevice sets this variable; anywhere
        // else the cases skip before the fixture builds its tree.
        if (qEnvironmentVariableIsEmpty("AMBRIX_IN_MOUNT_NAMESPACE")) {
            GTEST_SKIP() << "runs inside the namespace that FreedesktopTrashOnAnotherDevice makes";
        }
        UninstallTree::SetUp();
    }

    // Unmounted again so that the temporary folders can be removed.
    void TearDown() override
    {
        // MNT_DETACH detaches the mount even while something still uses it, so teardown does not
        // fail on a busy file system.
        for (const QString& folder : std::as_const(mounted)) {
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        }
    }

    // A fresh file system mounted at `relative`, on a device of its own.
    QString mountDevice(const QString& relative)
    {
        const QString folder = make(relative + u'/');
        // tmpfs needs no backing device, and mode=0755 sets the permissions of the mounted
        // folder's root.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "mode=0755") != 0) {
            // A failed mount is reported, but the folder is still returned; the device comparison
            // in the test then fails as well.
            ADD_FAILURE() << "mount failed: " << std::strerror(errno);
        } else {
            // Only successful mounts are recorded, since only they need unmounting in TearDown.
            mounted.append(folder);
        }
        return folder;
    }

    QStringList mounted;

    // lstat judges a link by itself, not by its target; 0 is returned for a path that cannot be
    // read.
    static dev_t deviceOf(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(0);
    }

    // The per-user trash name at the top of a device: .Trash- followed by the numeric user id, as
    // the freedesktop trash layout names it.
    QString trashName() const { return QStringLiteral(".Trash-") + QString::number(::getuid()); }
};

TEST_F(TrashInMountNamespace, AnItemOnAnotherDeviceGoesToThatDevicesTrash)
{
    const QString device = mountDevice(QStringLiteral("device"));
    // Precondition: the tmpfs must really be a different device from the home trash, or the case
    // would test nothing.
    ASSERT_NE(deviceOf(device), deviceOf(paths.dataHome));
    const QString file = make(QStringLiteral("device/folder/notes.txt"), "notes");
    const platform::TrashResult result = platform::Trash::moveToTrash(file, paths.dataHome);
    ASSERT_TRUE(result.ok()) << std::strerror(result.error);
    // The item goes to the trash at the top of its own device rather than the home trash, since a
    // rename cannot cross devices.
    const QString trash = device + u'/' + trashName();
    EXPECT_EQ(result.trashedPath, trash + QStringLiteral("/files/notes.txt"));
    EXPECT_EQ(test::readFile(result.trashedPath), QByteArray("notes"));
    EXPECT_FALSE(QFileInfo::exists(file));
    // The per-user trash made on the device is closed to group and other readers.
    EXPECT_EQ(QFileInfo(trash).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_EQ(platform::Trash::parseTrashInfo(test::readFile(trash + QStringLiteral("/info/notes.txt.trashinfo"))).originalPath,
              file);
    EXPECT_FALSE(QFileInfo::exists(paths.dataHome + QStringLiteral("/Trash/files/notes.txt")));
}

TEST_F(TrashInMountNamespace, APlantedLinkForTheDevicesTrashIsRefused)
{
    const QString device = mountDevice(QStringLiteral("device"));
    make(QStringLiteral("device/decoy/files/kept.txt"), "kept");
    make(QStringLiteral("device/decoy/info/"));
    ASSERT_TRUE(QFile::link(device + QStringLiteral("/decoy"), device + u'/' + trashName()));
    const QString file = make(QStringLiteral("device/notes.txt"), "notes");
    // The device's trash name is taken by a link to a folder shaped like a trash; the move is
    // refused with ENOTDIR, the file stays, and nothing is written into the decoy's files or info.
    EXPECT_EQ(platform::Trash::moveToTrash(file, paths.dataHome).error, ENOTDIR);
    EXPECT_EQ(test::readFile(file), QByteArray("notes"));
    EXPECT_EQ(QDir(device + QStringLiteral("/decoy/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"kept.txt"});
    EXPECT_TRUE(QDir(device + QStringLiteral("/decoy/info")).isEmpty());
}

TEST_F(TrashInMountNamespace, AMountPointStaysAndLeavesNoTrashInItsParent)
{
    const QString mounted = mountDevice(QStringLiteral("parent/mounted"));
    make(QStringLiteral("parent/mounted/data.txt"), "data");
    // A mount point cannot be renamed away, and the move answers EBUSY.
    EXPECT_EQ(platform::Trash::moveToTrash(mounted, paths.dataHome).error, EBUSY);
    EXPECT_EQ(test::readFile(mounted + QStringLiteral("/data.txt")), QByteArray("data"));
    EXPECT_NE(deviceOf(mounted), deviceOf(root + QStringLiteral("/parent")));
    // Afterwards the parent holds only the mount point: no .Trash- folder was left on the parent's
    // device by the failed move.
    EXPECT_EQ(QDir(root + QStringLiteral("/parent")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"mounted"});
}

// A file system and trash whose answers the test scripts, for the retry rules.
class UninstallRemoval : public test::UninstallTree {
protected:
    // Builds a manager whose file system and trash follow the fields below; every call is
    // recorded, so tests can count attempts, waits and fallback calls.
    AppUninstallManager manager()
    {
        AppUninstallManager::Environment env = environment();
        env.exists = [this](const QString& path) {
            // Once as many waits have happened as the first vanishAfterWait entry says, every path
            // reports missing, as if the item had disappeared during the back-off.
            if (!vanishAfterWait.isEmpty() && waits.size() >= vanishAfterWait.front()) {
                return false;
            }
            return present.contains(path);
        };
        env.moveToTrash = [this](const QString& path) {
            ++attempts;
            // An empty script means success. Otherwise the front answer is used and popped only
            // while more remain, so the last answer repeats for every later attempt.
            const int code = answers.empty() ? 0 : answers.front();
            if (!answers.empty() && answers.size() > 1) {
                answers.pop_front();
            }
            // A success takes the path out of present, so later existence checks see it as gone.
            if (code == 0) {
                present.removeAll(path);
            }
            return code;
        };
        env.administratorTrash = [this](const QString& path) {
            adminCalls.append(path);
            return adminResult;
        };
        // Waits advance the manual clock instead of sleeping, so back-off timing is exact and the
        // test does not pause.
        env.wait = [this](double seconds) {
            waits.append(seconds);
            test::manualClock().advance(seconds);
        };
        return AppUninstallManager(env);
    }

    // Every item made here starts as present on the scripted file system.
    AppUninstallItem item(const QString& path, AppUninstallItem::Kind kind, AppUninstallItem::Category category)
    {
        AppUninstallItem value;
        value.id = QUuid::createUuid();
        value.url = QUrl::fromLocalFile(path);
        value.name = QFileInfo(path).fileName();
        value.kind = kind;
        value.category = category;
        present.append(path);
        return value;
    }

    QStringList present;
    std::deque<int> answers; // the last answer repeats
    QList<int> vanishAfterWait;
    QStringList adminCalls;
    bool adminResult = false;
    int attempts = 0;
};

TEST_F(UninstallRemoval, BusyTwiceThenFreeIsRemovedAfterTheBackOff)
{
    answers = {EBUSY, EBUSY, 0};
    const double start = test::manualClock().now();
    const auto failures = manager().removeItems(
        {item(QStringLiteral("/x/Caches/editor"), AppUninstallItem::Kind::folder, AppUninstallItem::Category::cache)});
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(attempts, 3);
    // Each failed attempt is followed by a 0.2 s wait and then a back-off that starts at 0.1 s and
    // doubles. That gives 0.2 + 0.1 after the first EBUSY and 0.2 + 0.2 after the second; the
    // third attempt succeeds, 0.7 s in all.
    EXPECT_EQ(waits, (QList<double>{0.2, 0.1, 0.2, 0.2}));
    EXPECT_NEAR(test::manualClock().now() - start, 0.7, 1e-6);
    // A removal that succeeds on a retry logs nothing.
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(UninstallRemoval, AlwaysBusyGivesUpAfterFiveAttempts)
{
    // A single answer repeats, so every attempt is busy.
    answers = {EBUSY};
    const auto failures = manager().removeItems(
        {item(QStringLiteral("/x/Logs/editor.log"), AppUninstallItem::Kind::file, AppUninstallItem::Category::log)});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].error.code, EBUSY);
    EXPECT_EQ(attempts, 5);
    // Five attempts give five 0.2 s waits and four back-offs of 0.1, 0.2, 0.4 and 0.8 s; no
    // back-off follows the last attempt.
    EXPECT_EQ(waits, (QList<double>{0.2, 0.1, 0.2, 0.2, 0.2, 0.4, 0.2, 0.8, 0.2}));
    // Only the final attempt is logged as an error, with the errno as a POSIX-domain code and its
    // strerror text.
    EXPECT_EQ(logged(LogLevel::error),
              QStringList{"Uninstall trash failed attempt=5/5 item=editor.log category=log kind=file path=/x/Logs/editor.log "
                          "fileExists=true domain=NSPOSIXErrorDomain code=16 description="
                          + QString::fromLocal8Bit(std::strerror(EBUSY)) + " filePath=/x/Logs/editor.log url=nil"});
}

TEST_F(UninstallRemoval, PermissionErrorIsOneAttemptAndAFailure)
{
    // Permission errors are not retried: one attempt, after which the administrator route is
    // offered the path.
    answers = {EACCES};
    const auto failures = manager().removeItems({item(QStringLiteral("/Library/Preferences/com.example.editor.plist"),
                                                      AppUninstallItem::Kind::file, AppUninstallItem::Category::preference)});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(adminCalls.size(), 1); // the fallback decides itself that such a file does not qualify
    ASSERT_EQ(logged(LogLevel::error).size(), 1);
    EXPECT_TRUE(logged(LogLevel::error)[0].startsWith(QStringLiteral("Uninstall trash failed attempt=1/5 ")));
}

TEST_F(UninstallRemoval, AdministratorFallbackSuccessCountsAsRemoved)
{
    // With EPERM the administrator route is taken, and its success removes the failure and is
    // logged at info level.
    answers = {EPERM};
    adminResult = true;
    const QString path = QStringLiteral("/Applications/Editor.app");
    const auto failures = manager().removeItems(
        {item(path, AppUninstallItem::Kind::application, AppUninstallItem::Category::application)});
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(logged(LogLevel::info), QStringList{"Uninstall admin trash fallback succeeded for path=" + path});
}

TEST_F(UninstallRemoval, ErrorThenVanishedAndAlreadyMissing)
{
    answers = {EIO};
    // After the first wait the item reports missing, so the EIO is read as a removal that happened
    // anyway and is logged as a warning.
    vanishAfterWait = {1};
    const AppUninstallItem gone = item(QStringLiteral("/x/Caches/a"), AppUninstallItem::Kind::folder, AppUninstallItem::Category::cache);
    auto failures = manager().removeItems({gone});
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(logged(LogLevel::warning),
              QStringList{"Uninstall trash reported error but source disappeared, treating as removed attempt=1/5 item=a "
                          "category=cache kind=folder path=/x/Caches/a domain=NSPOSIXErrorDomain code=5 description="
                          + QString::fromLocal8Bit(std::strerror(EIO))});

    logLines.clear();
    vanishAfterWait.clear();
    AppUninstallItem missing = item(QStringLiteral("/x/Caches/b"), AppUninstallItem::Kind::folder, AppUninstallItem::Category::cache);
    // present is cleared after the item is made, so the path is missing before any attempt; that
    // is logged at info level and counted as removed.
    present.clear();
    failures = manager().removeItems({missing});
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(logged(LogLevel::info),
              QStringList{"Uninstall item already missing, treating as removed item=b category=cache kind=folder "
                          "path=/x/Caches/b attempt=1/5"});
}

TEST_F(UninstallRemoval, RealTrashMovesEveryItem)
{
    // The unscripted environment moves items through the real trash under the fixture's data home.
    AppUninstallManager real(environment());
    const QString file = make(QStringLiteral("home/al/Library/Caches/editor/data"));
    AppUninstallItem cache = real.makeItem(root + QStringLiteral("/home/al/Library/Caches/editor"), std::nullopt);
    EXPECT_TRUE(real.removeItems({cache}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(paths.dataHome + QStringLiteral("/Trash/files/editor/data")));
}

// ---- the administrator fallback ----

class AdministratorFallback : public test::UninstallTree {
protected:
    // Builds the fallback with the fixture's paths and a runner that records each command line; an
    // empty pkexec is passed through for the failing case.
    AdministratorTrash fallback(const QString& pkexec = QStringLiteral("/usr/bin/pkexec"))
    {
        AdministratorTrash::Environment env;
        env.paths = paths;
        env.pkexec = pkexec;
        env.run = [this](const QString& program, const QStringList& arguments) {
            runs.append(QStringList{program} + arguments);
            platform::ProcessResult result;
            result.started = true;
            result.exitStatus = exitStatus;
            // With a zero status and six arguments (mv, its three options, the source and the
            // destination), the runner performs the rename mv would, so the test can see the
            // bundle arrive.
            if (exitStatus == 0 && arguments.size() == 6) {
                QDir().rename(arguments[4], arguments[5]);
            }
            return result;
        };
        env.log = [this](const QString& message, LogLevel level) { logLines.append({level, message}); };
        return AdministratorTrash(env);
    }

    QList<QStringList> runs;
    int exitStatus = 0;
};

TEST_F(AdministratorFallback, OnlyBundlesReallyInsideTheApplicationsFolderQualify)
{
    const QString apps = paths.applicationsFolder;
    make(QStringLiteral("Applications/Editor.app/"));
    make(QStringLiteral("Applications/Sub/Tool.app/"));
    make(QStringLiteral("elsewhere/Secret.app/"));
    // Linked is a symbolic link inside the applications folder that points out of it.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/elsewhere"), apps + QStringLiteral("/Linked")));
    const AdministratorTrash admin = fallback();
    EXPECT_TRUE(admin.canUse(apps + QStringLiteral("/Editor.app")));
    EXPECT_TRUE(admin.canUse(apps + QStringLiteral("/Sub/Tool.app")));
    // Refused: the folder itself, with or without a trailing slash, a file that is not a bundle, a
    // bundle outside the folder, a path climbing out with .., a path through the link, and a name
    // with a newline.
    EXPECT_FALSE(admin.canUse(apps));
    EXPECT_FALSE(admin.canUse(apps + QStringLiteral("/")));
    EXPECT_FALSE(admin.canUse(apps + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(admin.canUse(root + QStringLiteral("/elsewhere/Secret.app")));
    EXPECT_FALSE(admin.canUse(apps + QStringLiteral("/../elsewhere/Secret.app")));
    // A link inside the folder must not carry a privileged move somewhere else.
    EXPECT_FALSE(admin.canUse(apps + QStringLiteral("/Linked/Secret.app")));
    EXPECT_FALSE(admin.canUse(apps + QStringLiteral("/Bad\nName.app")));
}

TEST_F(AdministratorFallback, MovesWithAnArgumentListIntoAFreeTrashName)
{
    const QString bundle = make(QStringLiteral("Applications/It's \"Quoted\".app/"));
    // A trashed item of the same name already exists, which forces the numbered name.
    make(QStringLiteral("home/al/.local/share/Trash/files/It's \"Quoted\".app/"));
    const AdministratorTrash admin = fallback();
    EXPECT_TRUE(admin.moveToTrash(bundle));
    ASSERT_EQ(runs.size(), 1);
    const QString destination = paths.trash() + QStringLiteral("/files/It's \"Quoted\" 1.app");
    // Each path is its own argument, after --, so quotes and apostrophes reach mv unchanged and no
    // shell parses them. --no-clobber and --no-target-directory keep mv from overwriting an
    // existing item or moving into an existing folder.
    EXPECT_EQ(runs[0], (QStringList{"/usr/bin/pkexec", "/bin/mv", "--no-clobber", "--no-target-directory", "--", bundle,
                                    destination}));
    EXPECT_TRUE(QFileInfo::exists(destination));
    // The info file is written under the numbered name and points back to the original bundle.
    EXPECT_EQ(platform::Trash::parseTrashInfo(test::readFile(paths.trash() + QStringLiteral("/info/It's \"Quoted\" 1.app.trashinfo")))
                  .originalPath,
              bundle);
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(AdministratorFallback, CancelledOrUnavailableLeavesTheBundle)
{
    const QString bundle = make(QStringLiteral("Applications/Editor.app/"));
    exitStatus = 126; // the user dismissed the password dialog
    // A non-zero status from the runner makes moveToTrash fail and leaves the bundle in place.
    EXPECT_FALSE(fallback().moveToTrash(bundle));
    EXPECT_TRUE(QFileInfo::exists(bundle));
    ASSERT_EQ(logged(LogLevel::error).size(), 1);
    EXPECT_TRUE(logged(LogLevel::error)[0].startsWith("Uninstall admin trash fallback failed for path=" + bundle + ", error="));
    // No info file stays behind for a move that did not happen.
    EXPECT_TRUE(QDir(paths.trash() + QStringLiteral("/info")).isEmpty());

    logLines.clear();
    runs.clear();
    // With no pkexec path nothing is run, and a different error is logged.
    EXPECT_FALSE(fallback(QString()).moveToTrash(bundle));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(logged(LogLevel::error), QStringList{"Uninstall admin trash fallback failed to create script for path=" + bundle});
}

} // namespace
} // namespace ambrix
