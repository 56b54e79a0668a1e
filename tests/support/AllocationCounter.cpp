/*
 * Counts heap calls per thread by standing in front of malloc and its relatives, or by registering
 * hooks when a sanitizer's runtime has the allocator. Both routes end in noteAllocation and
 * noteFree, which touch the thread-local counters only while the calling thread's flag is set. A
 * ScopedAllocationCounter zeroes the counters and raises the flag, and its destructor lowers it.
 * The numbers belong to the thread and not to the object, so keep one counter alive at a time on a
 * thread and read it there.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>

// Sanitizers own malloc (clang says so through __has_feature, GCC through __SANITIZE_*__).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORRIN_SANITIZER_OWNS_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KORRIN_SANITIZER_OWNS_MALLOC)
#define KORRIN_COUNT_MALLOC 0
#else
#define KORRIN_COUNT_MALLOC 1
#endif

namespace
{
// Plain thread-locals: no constructors, safe to touch from inside malloc.
__thread bool counting = false;
__thread std::size_t allocationCount = 0;
__thread std::size_t freeCount = 0;

inline void noteAllocation()
{
    if (counting)
        ++allocationCount;
}

inline void noteFree (void* p)
{
    // Freeing null does nothing, so it is left out of the count.
    if (counting && p != nullptr)
        ++freeCount;
}
} // namespace

#if KORRIN_COUNT_MALLOC
extern "C"
{
    // glibc's own entry points do the real work; calling malloc from its replacement would recurse
    // without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t n)
    {
        noteAllocation();
        return __libc_malloc (n);
    }
    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }
    void* realloc (void* p, std::size_t n)
    {
        // A realloc counts as one allocation and no free, even when the block moves.
        noteAllocation();
        return __libc_realloc (p, n);
    }
    void* memalign (std::size_t alignment, std::size_t n)
    {
        noteAllocation();
        return __libc_memalign (alignment, n);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t n)
    {
        noteAllocation();
        return __libc_memalign (alignment, n);
    }
    int posix_memalign (void** out, std::size_t alignment, std::size_t n)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, n);
        // The block goes back through out, and failure is told by a non-zero return value.
        return *out != nullptr ? 0 : 12;
    }
    void free (void* p)
    {
        noteFree (p);
        __libc_free (p);
    }
}
#else
// The sanitizer runtimes (GCC's and clang's) call these for every allocation and free,
// malloc and operator new alike; replacing operator new instead would mismatch with the
// runtime's own allocations.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
void mallocHook (const volatile void*, std::size_t)
{
    noteAllocation();
}
void freeHook (const volatile void* p)
{
    noteFree (const_cast<void*> (p));
}
// The constant exists for the call's side effect: the hooks go in during static initialisation,
// before main runs.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);
} // namespace
#endif

namespace korrin::test
{

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    freeCount = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

std::size_t ScopedAllocationCounter::allocations() const
{
    return allocationCount;
}

std::size_t ScopedAllocationCounter::frees() const
{
    return freeCount;
}

} // namespace korrin::test
