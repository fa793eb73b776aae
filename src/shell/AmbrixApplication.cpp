#include "shell/AmbrixApplication.h"

#include "app/AppState.h"
#include "app/ApplicationIcon.h"
#include "app/CrashReporter.h"
#include "app/LogManager.h"
#include "catalog/AppIconRepository.h"
#include "catalog/BundleMetadataCache.h"
#include "catalog/FirstScreenIconFile.h"
#include "catalog/PersistenceController.h"
#include "grid/ApplicationRestart.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/PlatformLog.h"
#include "platform/system/ProcessMemory.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/TerminationSignals.h"
#include "platform/ui/DesktopFileHint.h"
#include "platform/ui/FontWarmUp.h"
#include "shell/AppDelegate.h"
#include "shell/LaunchpadManager.h"
#include "shell/SettingsAlert.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

namespace ambrix {

namespace {

QtMessageHandler handlerBeforePlatform = nullptr;

// While the platform plug-in starts: a display named but out of reach (a server gone, a display
// refused) ends the program with status 1 and one line of its own, not with an abort and a core.
void platformStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs("Ambrix needs a graphical session: the display could not be opened.\n", stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (handlerBeforePlatform) {
        handlerBeforePlatform(type, context, message);
    }
}

// The delegate while the main loop runs; null once the loop has been left.
AppDelegate* delegateInMainLoop = nullptr;
QtMessageHandler handlerBeforeRun = nullptr;

// The status with which the X11 plug-in ends the program once its connection broke.
constexpr int displayGoneStatus = 1;

// Ends the process at once, without the destructors of statics and the exit handlers: exit()
// would destroy what helper threads still use (the tables of the icon decoders under an icon
// load, the shared queues) while they run, and they would read freed memory or wait forever on
// a lock gone from under them. Everything to be written is written by then; the log gets its
// last lines, and the crash reporter's pending file goes as at any end without a crash.
[[noreturn]] void endWithoutExitHandlers(int status)
{
    LogManager::shared().waitUntilIdle();
    CrashReporter::shared().uninstall();
    std::fflush(nullptr);
    std::_Exit(status);
}

// A session that ends by taking the display away ends the program inside the platform plug-in:
// it warns that the connection broke and calls exit() at once, on the main thread, without the
// delegate's termination (both of its exits, from its event check and from Xlib's I/O error
// handler, warn so first). The warning is the last moment at which everything still lives (an
// exit handler runs after the statics made since its registration are gone), so what the
// termination writes, a drop still settling among it, is written and the store closed there;
// then the process ends as the plug-in would, but before its exit() destroys what icon loads, a
// scan or search keys still use on helper threads.
void runHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static bool exiting = false;
    QCoreApplication* application = QCoreApplication::instance();
    const bool displayGone = !exiting && type == QtWarningMsg
        && message.startsWith(QLatin1String("The X11 connection broke")) && delegateInMainLoop && application
        && QThread::currentThread() == application->thread();
    if (displayGone) {
        exiting = true;
        delegateInMainLoop->applicationWillExitWithoutTerminating();
    }
    if (handlerBeforeRun) {
        handlerBeforeRun(type, context, message);
    }
    if (displayGone) {
        endWithoutExitHandlers(displayGoneStatus);
    }
}

// Any other exit() past the delegate's termination closes the store too, so that its log is
// folded into the file. After an ordinary quit it is closed already and this does nothing.
void closeStoreAtExit()
{
    PersistenceController::shared().closeStore();
}

// Whether the process runs: it exists and has not ended (a zombie's state is Z, or X as it goes).
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // "pid (name) state …": the name may hold blanks and parentheses, the state follows the last.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size()) {
        return false;
    }
    const char state = line.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

const char* const AmbrixApplication::lacksDisplayMessage
    = "Ambrix needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";

bool AmbrixApplication::lacksDisplay(const QStringList& arguments, const QString& platform, const QString& display,
                                     const QString& waylandDisplay)
{
    // The first argument is the program itself.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform")) {
            return false;
        }
    }
    // Only X11 needs DISPLAY: "offscreen", "vnc", "eglfs"… need no session, and a Wayland
    // client finds its compositor's default socket by itself. A list is tried in order.
    for (const QString& entry : platform.split(u';', Qt::SkipEmptyParts)) {
        if (entry.section(u':', 0, 0).trimmed() != QLatin1String("xcb")) {
            return false;
        }
    }
    return display.trimmed().isEmpty() && waylandDisplay.trimmed().isEmpty();
}

bool AmbrixApplication::waitForProcessEnd(qint64 pid, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (processRuns(pid)) {
        if (waited.hasExpired(timeoutMs)) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

int AmbrixApplication::run(int argc, char** argv)
{
    const QStringList arguments = argumentList(argc, argv);
    if (lacksDisplay(arguments, qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                     qEnvironmentVariable("WAYLAND_DISPLAY"))) {
        std::fputs(lacksDisplayMessage, stderr);
        return 1;
    }
    // A restart: the instance it replaces holds the launcher's shortcut, F4 and the pinch (grabs
    // and selections the window system gives one program at a time) and the store until its
    // quit is over. Taken while it still runs, the keys would be refused as held by another
    // program; so nothing is started before it has ended. Its single-instance name is free
    // already.
    const std::optional<qint64> replaced = ApplicationRestart::replacedProcess(arguments);
    const bool replacedEnded = !replaced || waitForProcessEnd(*replaced, replacedProcessWaitMs);
    platform::ProcessMemory::configureAllocator();
    handlerBeforePlatform = qInstallMessageHandler(platformStartHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(handlerBeforePlatform);
    // The font list loads beside the single-instance claim and the start-up that follows; the
    // search field's first text layout would otherwise wait for all of it.
    const platform::FontWarmUp fontWarmUp;
    // What the platform layer reports (an unreadable settings file kept aside…) goes to the log.
    platform::setPlatformLogHandler([](platform::PlatformLogLevel level, const QString& message) {
        LogManager::shared().log(message, level == platform::PlatformLogLevel::error       ? LogLevel::error
                                          : level == platform::PlatformLogLevel::warning ? LogLevel::warning
                                                                                         : LogLevel::info);
    });
    // Settings that cannot be saved are logged by the defaults and told to the user once.
    SettingsAlert::install(AppState::shared());
    QApplication::setApplicationName(QStringLiteral("Ambrix"));
    QApplication::setApplicationVersion(QStringLiteral(AMBRIX_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("veltrano.app"));
    QApplication::setDesktopFileName(platform::UserDefaults::applicationDomain());
    // Taskbars and window switchers name every window after the desktop entry and show its icon.
    QApplication::setWindowIcon(applicationIcon());
    platform::DesktopFileHint::tagWindows(QApplication::desktopFileName());
    // Closing the last window never ends the application.
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    if (!replacedEnded) {
        LogManager::shared().log(QStringLiteral("The instance before the restart (process %1) still runs after %2 s; "
                                                "starting beside it")
                                     .arg(*replaced)
                                     .arg(replacedProcessWaitMs / 1000),
                                 LogLevel::warning);
    }

    platform::SingleInstance instance(platform::UserDefaults::applicationDomain());
    if (instance.claim() == platform::SingleInstance::Role::secondary) {
        if (!instance.reopenDelivered()) {
            std::fputs("Ambrix: the running instance did not answer.\n", stderr);
            return 1;
        }
        return 0;
    }

    // The first screen's icons of the last start are read from their file beside the rest of
    // the start, so that the first page's tiles need no icon decoded before they are drawn.
    FirstScreenIcons::shared().preload();
    // So is what the last start's scan read of each bundle, which the first scan then needs not
    // read again.
    BundleMetadataCache::shared().preload(BundleMetadataCache::standardPath());
    LaunchpadManager::installWindows();
    AppDelegate delegate(AppDelegate::Environment::standard());
    delegate.attach(application);
    std::atexit(closeStoreAtExit);
    // A logout's SIGTERM quits through the delegate's termination like any other quit.
    platform::TerminationSignals quitRequests([] { QApplication::quit(); });
    instance.onReopen = [&delegate] { delegate.applicationShouldHandleReopen(); };
    // Launching has finished once the main loop runs.
    platform::DispatchQueue::main().async([&delegate] { delegate.applicationDidFinishLaunching(); });
    delegateInMainLoop = &delegate;
    handlerBeforeRun = qInstallMessageHandler(runHandler);
    const int status = QApplication::exec();
    delegateInMainLoop = nullptr;
    // The decoders and shared tables that background work reads are destroyed at exit: that
    // work ends first. Icon loads still queued are dropped; the shared pool's queued work too,
    // and what runs there (a scan, search keys, a cache file) is waited for.
    AppIconRepository::shared().stopLoading();
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone();
    return status;
}

} // namespace ambrix
