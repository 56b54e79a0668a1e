#pragma once

#include <cstddef>

namespace korrin::test
{

/** Counts heap allocations and frees made by the calling thread while alive: malloc and
    its relatives, or under a sanitizer (which owns malloc) through the runtime's hooks. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t allocations() const;
    std::size_t frees() const;
};

} // namespace korrin::test
