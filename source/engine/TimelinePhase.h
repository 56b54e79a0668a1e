#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korrin
{

/** An LFO's phase on a timeline of sample keys (the song's samples under REPEAT), in 64-bit
    fractions of a cycle: the wrap of unsigned arithmetic is the cycle's, so a key's phase is
    exact whatever blocks the timeline is cut into and wherever playback started. A change of
    rate moves the origin so that the phase goes on without a jump at the key of the change. */
class TimelinePhase
{
public:
    /** The next setRate() starts the timeline afresh (the origin at key 0). */
    void forget() noexcept
    {
        known = false;
        origin = 0;
    }

    /** A rate in cycles a sample (held to 0 .. 0.5) as a step in 64-bit fractions of a cycle. */
    static std::uint64_t stepFor (double cyclesPerSample) noexcept
    {
        return (std::uint64_t) std::llround (std::clamp (cyclesPerSample, 0.0, 0.5) * 18446744073709551616.0);
    }

    /** A phase in [0, 1) cycles as 64-bit fractions of a cycle. */
    static std::uint64_t fixedPhase (double cycles) noexcept
    {
        return (std::uint64_t) (std::clamp (cycles, 0.0, 0x1.fffffffffffffp-1) * 18446744073709551616.0);
    }

    /** `numSamples` phases from `phase` on, `step` apart, as floats in (0, 1] (unit()). */
    static void fill (float* phases, int numSamples, std::uint64_t phase, std::uint64_t step) noexcept
    {
        for (int i = 0; i < numSamples; ++i, phase += step)
            phases[i] = unit (phase);
    }

    /** The rate from `key` on, in cycles a sample (held to 0 .. 0.5). */
    void setRate (double cyclesPerSample, std::int64_t key) noexcept
    {
        const auto next = stepFor (cyclesPerSample);
        if (known && next != step) // continuous at the key: origin + key × new = origin' + key × old
            origin += (std::uint64_t) key * (step - next);
        known = true;
        step = next;
    }

    std::uint64_t at (std::int64_t key) const noexcept { return origin + (std::uint64_t) key * step; }
    std::uint64_t stepSize() const noexcept { return step; }

    /** A phase as a float in (0, 1] (an LFO's free-running phase is kept there too). */
    static float unit (std::uint64_t phase) noexcept
    {
        const auto p = (float) (phase >> 40) * (1.0f / 16777216.0f);
        return p > 0.0f ? p : 1.0f;
    }

private:
    std::uint64_t origin = 0, step = 0;
    bool known = false; // a rate since the timeline was forgotten
};

} // namespace korrin
