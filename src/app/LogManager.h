#pragma once

#include <QString>

namespace ambrix {

enum class LogLevel { info, warning, error };

// The application's file log: one file per day in Application Support. Any thread may log;
// the caller never waits on disk.
class LogManager {
public:
    static LogManager& shared();

    void log(const QString& message, LogLevel level = LogLevel::info);
};

} // namespace ambrix
