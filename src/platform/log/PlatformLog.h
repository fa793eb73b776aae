#pragma once

#include <QString>

#include <functional>

namespace ambrix::platform {

// How the platform layer reports what went wrong below the application: the layer cannot reach
// the application's log, so the shell installs a handler that forwards each line there. Without
// a handler, lines go to Qt's message handler.
enum class PlatformLogLevel { info, warning, error };

using PlatformLogHandler = std::function<void(PlatformLogLevel level, const QString& message)>;

// Installs the handler (any thread may log afterwards); an empty handler restores the default.
void setPlatformLogHandler(PlatformLogHandler handler);
void platformLog(PlatformLogLevel level, const QString& message);

} // namespace ambrix::platform
