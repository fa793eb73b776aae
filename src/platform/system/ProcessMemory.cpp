#include "platform/system/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ambrix::platform::ProcessMemory {

namespace {
// Two arenas: the main thread's and one shared by the workers, which allocate in short bursts.
constexpr int arenaLimit = 2;
// Blocks from this size on (an icon picture of 200 × 200 pixels is 160 kB) get a mapping of
// their own. Setting it also stops the threshold from climbing.
constexpr int mappingThreshold = 128 * 1024;
} // namespace

void configureAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, arenaLimit);
    mallopt(M_MMAP_THRESHOLD, mappingThreshold);
#endif
}

void releaseFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ambrix::platform::ProcessMemory
