/*
 * Replaces the global operator new and delete so that each allocation a thread makes while at
 * least one ScopedAllocationCount is alive on that thread adds one to a thread-local tally. A
 * counter records the tally when it is made and reports how far it has grown since. Plain forms
 * allocate with malloc and aligned forms with the runtime's aligned allocator, and each delete
 * form frees with the function that matches. The nothrow forms turn the bad_alloc that allocate
 * throws into a null return.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #include <malloc.h>
#endif

namespace
{
// The C runtime's aligned blocks: Windows' runtime has no aligned_alloc, and its aligned blocks need their own free.
#if defined(_WIN32)
void* alignedMalloc (std::size_t alignment, std::size_t size) { return _aligned_malloc (size, alignment); }
void alignedFree (void* memory) { _aligned_free (memory); }
#else
void* alignedMalloc (std::size_t alignment, std::size_t size) { return std::aligned_alloc (alignment, size); }
void alignedFree (void* memory) { std::free (memory); }
#endif

// Thread-local, so allocations made on other threads never reach a counter on this one.
thread_local std::size_t threadAllocations = 0;
// A depth rather than a flag: with nested counters, counting goes on until the outermost one ends.
thread_local int activeCounters = 0;

void* allocate (std::size_t size)
{
    if (activeCounters > 0)
        ++threadAllocations;

    // malloc(0) may return null, which would look like a failure here, so a zero-size request asks
    // for one byte.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeCounters > 0)
        ++threadAllocations;

    const auto alignmentBytes = static_cast<std::size_t> (alignment);
    // Rounds the size up to a whole number of alignments, as aligned_alloc has required. For
    // example, size 100 at alignment 64 gives (163 / 64) * 64 = 128. A size of 0 rounds to 0,
    // which is then replaced by one alignment.
    const auto rounded = (size + alignmentBytes - 1) / alignmentBytes * alignmentBytes;

    if (auto* memory = alignedMalloc (alignmentBytes, rounded == 0 ? alignmentBytes : rounded))
        return memory;

    throw std::bad_alloc();
}
} // namespace

ScopedAllocationCount::ScopedAllocationCount() noexcept : startCount (threadAllocations) { ++activeCounters; }
ScopedAllocationCount::~ScopedAllocationCount() { --activeCounters; }
// Counts everything since construction, including what nested counters saw. For example, a start
// of 10 and a tally now at 13 gives 3.
std::size_t ScopedAllocationCount::allocations() const noexcept { return threadAllocations - startCount; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

// These blocks came from malloc, so free releases them. The aligned forms below go to alignedFree
// because Windows' aligned blocks need _aligned_free.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { alignedFree (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { alignedFree (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { alignedFree (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { alignedFree (memory); }
