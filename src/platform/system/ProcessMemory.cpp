#include "platform/system/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ambrix::platform::ProcessMemory {

namespace {
// Four arenas. At the start the scan, the store, the icon loads and the search keys all allocate
// at once, and with a single arena between them they took turns on its lock (the first page's
// tiles came some 50 ms later); with four, a session over 1,000 applications keeps the resident
// size it had with two. The process has some twenty threads that allocate, so most share an
// arena: a thread past the limit is handed one of the existing arenas in turn, the main thread's
// among them. An arena for each (twice the cores and eight) would keep the main thread's to
// itself, for some 2 MB more with 1,000 applications and 7 to 12 MB more with 5,000.
constexpr int arenaLimit = 4;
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
