// The start of a restart: the new instance learns from its arguments which process it replaces
// and waits for that one to end before it takes the keys, the taps and the store.
#include "grid/ApplicationRestart.h"
#include "shell/AmbrixApplication.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace ambrix;

TEST(RestartWait, TheRestartsArgumentNamesTheProcessThatTheNewStartWaitsFor)
{
    const QString program = QStringLiteral("/opt/ambrix/bin/Ambrix");
    EXPECT_EQ(ApplicationRestart::replacedProcess({program, ApplicationRestart::replacingArgument(4321)}), 4321);
    EXPECT_EQ(ApplicationRestart::replacedProcess(
                  {program, QStringLiteral("--launched-at-login"), ApplicationRestart::replacingArgument(77)}),
              77);
    // The program's own name is no argument; a start without the argument, or with a process id
    // that reads as none, waits for nothing.
    for (const QStringList& arguments :
         {QStringList{ApplicationRestart::replacingArgument(5)}, QStringList{program},
          QStringList{program, QStringLiteral("--launched-at-login")}, QStringList{program, QStringLiteral("--replacing=")},
          QStringList{program, QStringLiteral("--replacing=abc")}, QStringList{program, QStringLiteral("--replacing=-3")}}) {
        EXPECT_FALSE(ApplicationRestart::replacedProcess(arguments).has_value()) << arguments.join(u' ').toStdString();
    }
}

// The wait ends when the process ends, also as a zombie that its parent has not reaped yet (the
// program's parent may never reap it), and gives up while it still runs.
TEST(RestartWait, TheWaitEndsWithTheProcessOrGivesUp)
{
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    EXPECT_FALSE(AmbrixApplication::waitForProcessEnd(running.processId(), 50));
    running.kill();
    running.waitForFinished();
    EXPECT_TRUE(AmbrixApplication::waitForProcessEnd(running.processId(), 5000));

    const pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0) {
        ::_exit(0);
    }
    EXPECT_TRUE(AmbrixApplication::waitForProcessEnd(zombie, 5000));
    ::waitpid(zombie, nullptr, 0);
    // This process runs.
    EXPECT_FALSE(AmbrixApplication::waitForProcessEnd(QCoreApplication::applicationPid(), 0));
}
