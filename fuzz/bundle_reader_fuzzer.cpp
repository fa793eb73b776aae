// The Info.plist and bundle reader: the input is a bundle's Contents/Info.plist (XML or binary).
#include "FuzzSupport.h"
#include "platform/bundle/BundleReader.h"
#include "platform/defaults/PropertyList.h"

#include <cstdint>

using namespace ambrix;

// Runs once, before any input, so that the temporary home and the Qt application object exist
// before the first input is read.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input is parsed directly as a property list, then read again as a file through the
    // bundle reader.
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)platform::PropertyList::parse(input);

    // The path is worked out once, and the same bundle is written over for each input.
    static const QString bundle = fuzz::scratchFolder() + QStringLiteral("/Fuzz.app");
    // The file is truncated on each write, so nothing of an earlier input remains; an input that
    // cannot be written is skipped.
    if (!fuzz::writeInput(bundle + QStringLiteral("/Contents/Info.plist"), data, size)) {
        return 0;
    }
    // The accessors run only on a bundle that reads.
    if (const std::optional<platform::BundleInfo> info = platform::BundleReader::read(bundle)) {
        (void)info->bundleIdentifier();
        (void)info->displayName();
        (void)info->version();
        (void)info->executablePath();
        (void)info->iconFilePath();
    }
    return 0;
}
