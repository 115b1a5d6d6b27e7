#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "OrluneNetworkCoreLimits.h"

// Hands the memory of links that closed back to the system. A process that
// holds many links (the teacher) fills the queues of peers that stop reading
// up to their budgets from its I/O threads; once those links close, the C
// library keeps the freed blocks in the allocator's arenas, one per thread
// that allocated, and the process stays tens of MB above what it needs.
//
// SetUpAllocator, called once at the process's start before its threads run,
// keeps the arenas few and makes every block of a queue's size its own
// mapping, which goes back when it is freed. NoteLinkClosed, called as each
// link closes, has the allocator give back what lies free a moment later,
// once for a whole burst of closes. Any thread.
class COrluneHeapTrim {
public:
    // Allocator arenas at most, whatever the number of threads.
    static constexpr int kArenas = orlune::limits::kHeapArenas;
    // Blocks at least this large are mappings of their own.
    static constexpr std::size_t kMappedBlockBytes = orlune::limits::kHeapMappedBlockBytes;
    // How long after a link's close the free memory is given back.
    static constexpr std::chrono::milliseconds kDelay = orlune::limits::kHeapTrimDelay;

    static void SetUpAllocator();
    static void NoteLinkClosed();
    // How many times free memory was given back so far.
    static std::uint64_t TrimsSoFar();
};
