#include "shell/AmbrixApplication.h"

#include "app/ApplicationIcon.h"
#include "app/LogManager.h"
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

#include <QApplication>

#include <cstdio>

namespace ambrix {

int AmbrixApplication::run(int argc, char** argv)
{
    platform::ProcessMemory::configureAllocator();
    QApplication application(argc, argv);
    // The font list loads beside the single-instance claim and the start-up that follows; the
    // search field's first text layout would otherwise wait for all of it.
    const platform::FontWarmUp fontWarmUp;
    // What the platform layer reports (an unreadable settings file kept aside…) goes to the log.
    platform::setPlatformLogHandler([](platform::PlatformLogLevel level, const QString& message) {
        LogManager::shared().log(message, level == platform::PlatformLogLevel::error       ? LogLevel::error
                                          : level == platform::PlatformLogLevel::warning ? LogLevel::warning
                                                                                         : LogLevel::info);
    });
    QApplication::setApplicationName(QStringLiteral("Ambrix"));
    QApplication::setApplicationVersion(QStringLiteral(AMBRIX_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("veltrano.app"));
    QApplication::setDesktopFileName(platform::UserDefaults::applicationDomain());
    // Taskbars and window switchers name every window after the desktop entry and show its icon.
    QApplication::setWindowIcon(applicationIcon());
    platform::DesktopFileHint::tagWindows(QApplication::desktopFileName());
    // Closing the last window never ends the application.
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    platform::SingleInstance instance(platform::UserDefaults::applicationDomain());
    if (instance.claim() == platform::SingleInstance::Role::secondary) {
        if (!instance.reopenDelivered()) {
            std::fputs("Ambrix: the running instance did not answer.\n", stderr);
            return 1;
        }
        return 0;
    }

    LaunchpadManager::installWindows();
    AppDelegate delegate(AppDelegate::Environment::standard());
    delegate.attach(application);
    // A logout's SIGTERM quits through the delegate's termination like any other quit.
    platform::TerminationSignals quitRequests([] { QApplication::quit(); });
    instance.onReopen = [&delegate] { delegate.applicationShouldHandleReopen(); };
    // Launching has finished once the main loop runs.
    platform::DispatchQueue::main().async([&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}

} // namespace ambrix
