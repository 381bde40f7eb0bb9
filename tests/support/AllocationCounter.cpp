/*
 * Keeps one program-wide count of heap allocations, fed in one of two ways chosen when compiling.
 * Normally the global new and delete operators are replaced and each new adds one; under the
 * address sanitizer its malloc hook does the adding and the operators stay as they are. Freeing
 * never lowers the count, so a caller reads allocationCount() before and after a piece of code and
 * takes the difference.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// gcc names the address sanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define PLONKO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLONKO_TEST_ASAN 1
#endif
#endif

#if defined(PLONKO_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Atomic, since any thread may allocate. It is initialised at compile time, so allocations made by
// other files' static constructors are counted too.
std::atomic<long long> gAllocationCount{0};

#if defined(PLONKO_TEST_ASAN)
// Runs inside the allocation itself, so it must not allocate.
void countMalloc(const volatile void*, std::size_t) { ++gAllocationCount; }
void ignoreFree(const volatile void*) {}

// Installed when the program starts, before any test runs.
const int gHooksInstalled = __sanitizer_install_malloc_and_free_hooks(&countMalloc, &ignoreFree);
#endif

} // namespace

namespace PlonkoTest {

long long allocationCount()
{
#if defined(PLONKO_TEST_ASAN)
    (void)gHooksInstalled;
#endif
    return gAllocationCount.load();
}

} // namespace PlonkoTest

#if !defined(PLONKO_TEST_ASAN)
// Every form, so that each new meets the matching delete; gcc takes the
// free() in a replaced delete for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {

// Shared by all forms of new; returns null on failure and leaves the reaction to the caller. An
// alignment of 0 stands for the default one.
void* countedAllocation(std::size_t size, std::size_t alignment)
{
    ++gAllocationCount;
    // malloc(0) may return null, which would look like a failure, while new must give a real
    // pointer for size 0.
    const std::size_t bytes = std::max<std::size_t>(size, 1);
    if (alignment <= alignof(std::max_align_t)) return std::malloc(bytes);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 100 bytes at
    // alignment 64 become 128.
    return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

void* throwingAllocation(std::size_t size, std::size_t alignment)
{
    if (void* p = countedAllocation(size, alignment)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return throwingAllocation(size, 0); }
void* operator new[](std::size_t size) { return throwingAllocation(size, 0); }
// The nothrow forms pass the null on instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return throwingAllocation(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return throwingAllocation(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return countedAllocation(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return countedAllocation(size, static_cast<std::size_t>(a));
}
// Memory from malloc and from aligned_alloc is both released by free, so every form of delete can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
