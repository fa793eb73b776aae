#include "app/LogManager.h"

namespace ambrix {

LogManager& LogManager::shared()
{
    static auto* manager = new LogManager;
    return *manager;
}

void LogManager::log(const QString&, LogLevel) {}

} // namespace ambrix
