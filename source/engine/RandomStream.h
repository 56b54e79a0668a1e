#pragma once

#include <juce_core/juce_core.h>

#include <limits>

namespace korrin
{

/** juce::Random's generator held by value, so that a loop's draws are inline instead of a
    library call each: the same 48-bit linear congruential step and the same floats in
    [0, 1). Borrow the seed for a block, draw, and hand it back; the owner then continues
    the sequence exactly where it would have been. */
struct RandomStream
{
    explicit RandomStream (juce::int64 initialSeed) noexcept : seed (initialSeed) {}
    explicit RandomStream (const juce::Random& owner) noexcept : seed (owner.getSeed()) {}

    void giveBack (juce::Random& owner) const noexcept { owner.setSeed (seed); }

    int nextInt() noexcept
    {
        seed = (juce::int64) ((((juce::uint64) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int) (seed >> 16);
    }

    float nextFloat() noexcept
    {
        const auto result = (float) (juce::uint32) nextInt() / 4294967296.0f; // 2^32
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    juce::int64 seed;
};

} // namespace korrin
