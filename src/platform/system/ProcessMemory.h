#pragma once

namespace ambrix::platform {

// How the process holds its memory. The launcher stays resident all day with a dozen threads and
// pictures of every size passing through them, so the C library's defaults cost it dearly: one
// allocator arena per thread that ever allocated, each keeping what it once held, and a threshold
// for giving large blocks their own mappings that climbs after the first large block is freed,
// after which full-screen pictures land in the heap and leave holes there.
namespace ProcessMemory {

// Caps the allocator arenas and keeps large blocks (pictures) in mappings of their own, which go
// back to the system as soon as they are freed. Call first thing in main, before any thread.
void configureAllocator();

// Hands the free pages of the heap and the arenas back to the system (after the launcher hides,
// once a burst of loading has settled). Costs a few milliseconds; main thread or any other.
void releaseFreePages();

} // namespace ProcessMemory

} // namespace ambrix::platform
