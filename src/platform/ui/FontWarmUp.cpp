#include "platform/ui/FontWarmUp.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace ambrix::platform {

FontWarmUp::FontWarmUp()
{
    // Without an application there is no platform font database to fill.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        thread_ = std::thread([] { QFontDatabase::families(); });
    }
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace ambrix::platform
