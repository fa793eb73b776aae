#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QString>

#include <memory>

namespace ambrix::test {

// A settings object over a domain of its own, named after `prefix` and a running number.
inline std::unique_ptr<platform::UserDefaults> makeTestDefaults(const char* prefix)
{
    static int counter = 0;
    return std::make_unique<platform::UserDefaults>(QStringLiteral("test.%1.%2").arg(QLatin1String(prefix)).arg(++counter));
}

} // namespace ambrix::test
