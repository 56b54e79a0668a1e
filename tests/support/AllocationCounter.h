#pragma once

#include <cstddef>

namespace korrin::test
{

/** Counts heap allocations and frees made by the calling thread while alive. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t allocations() const;
    std::size_t frees() const;
};

/** True when malloc itself is counted; under AddressSanitizer only operator new is. */
bool countsMalloc();

} // namespace korrin::test
