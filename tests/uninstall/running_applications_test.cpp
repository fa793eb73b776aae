/*
 * Tests SystemRunningApplications in three ways: mapping an executable path to its bundle, reading
 * a process table from a proc folder that the test writes, and finding and force-quitting a real
 * child launched from a copied binary inside a bundle. writeBundle makes the bundles these cases
 * need.
 */
#include "platform/system/RunningApplications.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ambrix {
namespace {

using platform::SystemRunningApplications;

// Makes name.app with an Info.plist whose executable has the bundle's name; a real program is
// copied in only when `program` is not empty.
QString writeBundle(const QString& folder, const QString& name, const QString& identifier, const QString& program)
{
    const QString bundle = folder + u'/' + name + QStringLiteral(".app");
    const QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                         "<key>CFBundleIdentifier</key><string>%1</string>"
                                         "<key>CFBundleExecutable</key><string>%2</string></dict></plist>\n")
                              .arg(identifier, name);
    test::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), plist.toUtf8());
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/") + name;
    // Made here because an empty `program` writes nothing into Contents/MacOS, and QFile::copy
    // needs the folder to exist.
    QDir().mkpath(QFileInfo(executable).absolutePath());
    if (!program.isEmpty()) {
        // QFile::copy does not overwrite an existing file, and the permissions make the copy
        // executable by its owner only.
        QFile::copy(program, executable);
        QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return bundle;
}

TEST(RunningApplications, BundleOfAnExecutable)
{
    // Only a file directly under Contents/MacOS of a folder ending in ".app" maps to a bundle; the
    // other three cases give an empty string.
    EXPECT_EQ(SystemRunningApplications::bundlePathForExecutable("/A/Foo.app/Contents/MacOS/Foo"), QStringLiteral("/A/Foo.app"));
    EXPECT_EQ(SystemRunningApplications::bundlePathForExecutable("/A/Foo.app/Contents/Resources/Foo"), QString());
    EXPECT_EQ(SystemRunningApplications::bundlePathForExecutable("/usr/bin/sleep"), QString());
    EXPECT_EQ(SystemRunningApplications::bundlePathForExecutable("/A/Foo/Contents/MacOS/Foo"), QString());
}

// A process table of the test's own: this process, a zombie, an ordinary program and another
// user's instance of the bundle are never running applications.
TEST(RunningApplications, TableSkipsItselfZombiesPlainProgramsAndOtherUsers)
{
    const QString root = test::makeTempDir(QStringLiteral("proc"));
    const QString bundle = writeBundle(root, QStringLiteral("Foo"), QStringLiteral("com.example.foo"), QString());
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/Foo");
    // No program was copied, so the file is written here to give the exe links a real target.
    test::writeFile(executable, "#!/bin/sh\n");
    const uid_t me = ::getuid();
    // Writes proc/<pid>/exe as a link, a stat line whose name holds spaces and parentheses, so
    // that splitting on spaces alone would misread the state, and a status file only when `uids`
    // is not null.
    const auto process = [&](pid_t pid, const QString& exe, const char* state, const QByteArray& uids) {
        const QString folder = root + QStringLiteral("/proc/") + QString::number(pid);
        QDir().mkpath(folder);
        QFile::link(exe, folder + QStringLiteral("/exe"));
        test::writeFile(folder + QStringLiteral("/stat"), QByteArray::number(pid) + " (my (odd) name) " + state + " 1 2 3\n");
        if (!uids.isNull()) {
            test::writeFile(folder + QStringLiteral("/status"), "Name:\tFoo\nState:\tS (sleeping)\nUid:\t" + uids + "\nGid:\t0\t0\t0\t0\n");
        }
    };
    // The four Uid fields of a status file (real, effective, saved, filesystem), all set to this
    // user.
    const QByteArray mine = QByteArray::number(me) + '\t' + QByteArray::number(me) + '\t' + QByteArray::number(me) + '\t'
        + QByteArray::number(me);
    const QByteArray other = QByteArray::number(me + 1);
    // This process's own entry, which is never listed.
    process(::getpid(), executable, "S", mine);
    // The only entry expected in the result.
    process(4001, executable, "R", mine);
    process(4002, executable, "Z", mine);
    // A plain program outside any bundle.
    process(4003, QStringLiteral("/usr/bin/sleep"), "S", mine);
    // Another user's, also when only its effective user is this one (a setuid program of theirs).
    process(4004, executable, "S", other + '\t' + other + '\t' + other + '\t' + other);
    // The real user is another's while the effective user is this one.
    process(4005, executable, "S", other + '\t' + QByteArray::number(me) + '\t' + other + '\t' + other);
    process(4006, executable, "S", QByteArray()); // its status cannot be read
    // A non-numeric entry such as a real proc folder has, with no exe link; it adds nothing to the
    // one expected result.
    test::writeFile(root + QStringLiteral("/proc/self/stat"), "1 (x) S\n");

    SystemRunningApplications table(root + QStringLiteral("/proc"));
    const QList<platform::RunningApplication> running = table.runningApplications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].processIdentifier, 4001);
    EXPECT_EQ(running[0].bundlePath, bundle);
    EXPECT_EQ(running[0].bundleIdentifier, QStringLiteral("com.example.foo"));
    EXPECT_FALSE(table.isTerminated(4001));
    // Both a zombie and a pid with no folder at all count as terminated.
    EXPECT_TRUE(table.isTerminated(4002));
    EXPECT_TRUE(table.isTerminated(4999));
    // The launcher never force-quits itself.
    EXPECT_FALSE(SystemRunningApplications().forceTerminate(::getpid()));
}

TEST(RunningApplications, RealProcessFromACopiedBinaryIsFoundAndForceQuit)
{
    // Resolved through any links; an empty result means there is no sleep there, and the test
    // stops.
    const QString sleep = QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath();
    ASSERT_FALSE(sleep.isEmpty());
    const QString bundle = writeBundle(test::makeTempDir(QStringLiteral("apps")), QStringLiteral("Foo"),
                                       QStringLiteral("com.example.foo"), sleep);
    QProcess child;
    // Sixty seconds leaves time to find the process and kill it.
    child.start(bundle + QStringLiteral("/Contents/MacOS/Foo"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
    const pid_t pid = pid_t(child.processId());

    SystemRunningApplications system;
    platform::RunningApplication found;
    // Polls the table until the child's pid shows up.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const platform::RunningApplication& application : system.runningApplications()) {
            if (application.processIdentifier == pid) {
                found = application;
                return true;
            }
        }
        return false;
    }));
    // The table reports the resolved path, so the temporary folder is compared in resolved form.
    EXPECT_EQ(found.bundlePath, QFileInfo(bundle).canonicalFilePath());
    EXPECT_EQ(found.bundleIdentifier, QStringLiteral("com.example.foo"));
    EXPECT_FALSE(system.isTerminated(pid));

    EXPECT_TRUE(system.forceTerminate(pid));
    ASSERT_TRUE(child.waitForFinished(10000));
    // CrashExit means the child was killed by a signal and did not exit by itself.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // Once the child has finished, its pid counts as terminated.
    EXPECT_TRUE(system.isTerminated(pid));
}

} // namespace
} // namespace ambrix
