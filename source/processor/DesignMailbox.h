#pragma once

#include "FilterDesign.h"

#include <array>
#include <cstddef>
#include <atomic>
#include <thread>

namespace korrin
{

/** Hands a complete set of filter designs from the message thread to the audio thread.

    The message thread never writes coefficients a running filter may be reading: it posts
    a whole set here, and the audio thread installs it at its next block start. The audio
    thread only ever makes one attempt to take a posted set and never waits; the poster may
    spin for the few nanoseconds in which the audio thread copies a set out. */
template <size_t NumDesigns> class DesignMailbox
{
public:
    using Designs = std::array<BiquadCoefficients, NumDesigns>;

    /** Message thread. Replaces any set that has not been taken yet. */
    void post (const Designs& designs) noexcept
    {
        for (;;)
        {
            auto expected = state.load (std::memory_order_relaxed);
            if (expected != reading && state.compare_exchange_weak (expected, writing, std::memory_order_acquire))
                break;
            std::this_thread::yield();
        }
        pending = designs;
        state.store (full, std::memory_order_release);
    }

    /** Audio thread. Copies out a posted set and returns true, or returns false at once. */
    bool take (Designs& out) noexcept
    {
        int expected = full;
        if (!state.compare_exchange_strong (expected, reading, std::memory_order_acquire))
            return false;
        out = pending;
        state.store (empty, std::memory_order_release);
        return true;
    }

    /** Drops a posted set; only while the audio thread is not processing. */
    void discard() noexcept { state.store (empty, std::memory_order_release); }

    bool hasPending() const noexcept { return state.load (std::memory_order_acquire) == full; }

private:
    enum : int
    {
        empty,
        writing,
        full,
        reading
    };
    std::atomic<int> state{ empty };
    Designs pending{};
};

} // namespace korrin
