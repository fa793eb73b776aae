/*
 * Checks that a program run through Process or ZipTool gets each argument unchanged and runs in
 * the given working folder. It also checks that the result tells a program that never started from
 * one that was killed, and carries the exit status.
 */
#include "platform/system/Process.h"
#include "platform/system/ZipTool.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ambrix::platform;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using ambrix::test::writeFile;

TEST(Process, PassesArgumentsAsAListInTheWorkingFolderAndReportsTheExitStatus)
{
    const QString folder = makeTempDir(QStringLiteral("process"));
    const QString script = folder + QStringLiteral("/record");
    // The script records its working folder, then each argument in brackets, one per line, and
    // exits with 3 so the status is visibly passed on.
    ASSERT_TRUE(writeFile(script, "#!/bin/sh\npwd > out\nprintf '[%s]\\n' \"$@\" >> out\nexit 3\n"));
    // Owner execute permission lets the script be started directly as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The script stands where the zip program would be; the arguments hold a space, a command
    // substitution and a semicolon, which a shell would split or execute.
    const ProcessResult result = ZipTool(script).run(
        {QStringLiteral("-r"), QStringLiteral("two words"), QStringLiteral("$(touch pwned)"), QStringLiteral("a;b")}, folder);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitStatus, 3);
    // Each bracketed line matching one argument shows that every argument arrived as a single
    // word.
    EXPECT_EQ(readFile(folder + QStringLiteral("/out")),
              (folder + QStringLiteral("\n[-r]\n[two words]\n[$(touch pwned)]\n[a;b]\n")).toUtf8());
    // No "pwned" file proves the $(...) text was never run.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/pwned")));
}

TEST(Process, ReportsAProgramThatCannotStartOrDies)
{
    const ProcessResult missing = Process::run(QStringLiteral("/nonexistent/zip"), {}, QString());
    EXPECT_FALSE(missing.started);
    // A program that cannot start still yields a readable error description.
    EXPECT_FALSE(missing.errorDescription.isEmpty());

    // The shell kills itself with SIGKILL, so it ends by a signal rather than a normal exit.
    const ProcessResult killed = Process::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")}, QString());
    EXPECT_TRUE(killed.started);
    EXPECT_TRUE(killed.crashed);
    EXPECT_NE(killed.exitStatus, 0);
}
