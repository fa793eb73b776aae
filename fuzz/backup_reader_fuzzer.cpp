// The backup reader: the JSON document after the seal (its strict decoder and the version
// check), and the seal itself. A document that reads must write and read back to the same
// container.
#include "FuzzSupport.h"
#include "backup/BackupCoding.h"
#include "backup/BackupFile.h"

#include <cstdint>
#include <cstdlib>

using namespace ambrix;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QByteArray key = BackupFile::keyFromString(BackupFile::defaultKeyString);

    const auto read = BackupFile::decodeDocument(input);
    if (const auto* container = std::get_if<BackupContainer>(&read)) {
        const std::optional<BackupContainer> again = BackupCoding::decode(BackupCoding::encode(*container));
        if (!again || !(*again == *container)) {
            std::abort(); // what was read does not write back as itself
        }
    }
    // As a sealed file: almost always a wrong tag, which must fail cleanly.
    (void)BackupFile::open(input, key);
    return 0;
}
