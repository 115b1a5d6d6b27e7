#pragma once

// Counts the heap blocks this process asks for, so that a benchmark can show
// how many allocations a steady frame makes. The allocator entry points of
// the C library are replaced for the whole benchmark binary (operator new
// ends in malloc, pixel buffers in realloc); include this header in exactly
// one source of a benchmark, never in the product.

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace orlune::bench {

inline std::atomic<std::uint64_t> g_nAllocations{0};

// Blocks asked for so far (a realloc that may move counts as one).
inline std::uint64_t Allocations() {
    return g_nAllocations.load(std::memory_order_relaxed);
}

}  // namespace orlune::bench

extern "C" {

void* malloc(std::size_t size) {
    orlune::bench::g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    orlune::bench::g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    if (size != 0) {
        orlune::bench::g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_realloc(block, size);
}

void free(void* block) {
    __libc_free(block);
}
}
