#pragma once

#include "FilterDesign.h"

#include <array>
#include <cstddef>
#include <atomic>
#include <thread>

namespace korrin
{

/** Hands a complete value from the message thread to the audio thread.

    The message thread never writes what the audio thread may be reading: it posts a whole
    value here, and the audio thread takes it at its next block start. The audio thread only
    ever makes one attempt to take a posted value and never waits; the poster may spin for
    the few nanoseconds in which the audio thread copies a value out. */
template <typename Value> class Mailbox
{
public:
    using Designs = Value; // the filter designs' name for it

    /** Message thread. Replaces any value that has not been taken yet. */
    void post (const Value& value) noexcept
    {
        for (;;)
        {
            auto expected = state.load (std::memory_order_relaxed);
            if (expected != reading && state.compare_exchange_weak (expected, writing, std::memory_order_acquire))
                break;
            std::this_thread::yield();
        }
        pending = value;
        state.store (full, std::memory_order_release);
    }

    /** Audio thread. Copies out a posted value and returns true, or returns false at once. */
    bool take (Value& out) noexcept
    {
        int expected = full;
        if (!state.compare_exchange_strong (expected, reading, std::memory_order_acquire))
            return false;
        out = pending;
        state.store (empty, std::memory_order_release);
        return true;
    }

    /** Drops a posted value; only while the audio thread is not processing. */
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
    Value pending{};
};

/** A complete set of filter designs, handed over whole: a running filter never reads
    coefficients half written. */
template <size_t NumDesigns> using DesignMailbox = Mailbox<std::array<BiquadCoefficients, NumDesigns>>;

} // namespace korrin
