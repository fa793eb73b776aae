#include "platform/log/PlatformLog.h"

#include <QDebug>

#include <mutex>

namespace ambrix::platform {

namespace {

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

PlatformLogHandler& installedHandler()
{
    static auto* handler = new PlatformLogHandler;
    return *handler;
}

} // namespace

void setPlatformLogHandler(PlatformLogHandler handler)
{
    std::lock_guard lock(handlerMutex());
    installedHandler() = std::move(handler);
}

void platformLog(PlatformLogLevel level, const QString& message)
{
    PlatformLogHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = installedHandler();
    }
    if (handler) {
        handler(level, message);
        return;
    }
    switch (level) {
    case PlatformLogLevel::info: qInfo().noquote() << message; break;
    case PlatformLogLevel::warning: qWarning().noquote() << message; break;
    case PlatformLogLevel::error: qCritical().noquote() << message; break;
    }
}

} // namespace ambrix::platform
