#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace korrin
{

/** The host's beat grid over one block: the lines every `spacing` quarter notes, found from
    the host's position at the block's start. Line k falls on the sample
    round (k × spacing × 60 / bpm × rate) of the timeline the position and tempo describe,
    computed afresh each block in double precision, so nothing drifts over hours and a jump
    of the position re-aligns the next block at once. Plain value; inactive by default. */
class BeatGrid
{
public:
    static constexpr int none = std::numeric_limits<int>::max();

    BeatGrid() = default;

    /** The grid of a block starting at quarter note `ppq` of a host at `bpm`. A tempo that
        is not positive, a spacing outside 16 to 2^30 samples, a position beyond 2^50 samples
        or anything not finite leaves it inactive (free timing). */
    static BeatGrid forBlock (double ppq, double bpm, double sampleRate, double spacingPpq) noexcept
    {
        BeatGrid g;
        if (!(bpm > 0.0 && std::isfinite (bpm) && sampleRate > 0.0 && spacingPpq > 0.0 && std::isfinite (sampleRate)))
            return g;
        g.spacingPpq = spacingPpq;
        g.bpm = bpm;
        g.rate = sampleRate;
        const auto start = ppq * 60.0 / bpm * sampleRate;
        if (!(g.spacing() >= 16.0 && g.spacing() <= 1073741824.0 && std::abs (start) < 1125899906842624.0))
            return g;
        g.blockStart = std::llround (start);
        // The first line at or after the block's first sample: floor's estimate, then exact.
        g.firstLine = (std::int64_t) std::floor (ppq / spacingPpq) - 1;
        while (g.lineSample (g.firstLine) < g.blockStart)
            ++g.firstLine;
        g.active = true;
        return g;
    }

    bool isActive() const noexcept { return active; }

    /** The distance between lines, in samples (not rounded). */
    double spacing() const noexcept { return spacingPpq * 60.0 / bpm * rate; }

    /** Line k's sample on the timeline. */
    std::int64_t lineSample (std::int64_t k) const noexcept { return std::llround ((double) k * spacingPpq * 60.0 / bpm * rate); }

    /** The index of the first line at or after the block's first sample. */
    std::int64_t firstLineIndex() const noexcept { return firstLine; }

    /** Line k's position in the block (negative before it), or `none` when far past it. */
    int offsetOf (std::int64_t k) const noexcept
    {
        const auto d = lineSample (k) - blockStart;
        return d < (std::int64_t) none ? (int) d : none;
    }

    /** Samples from the last line before the block's first sample to that sample. */
    int samplesSinceLine() const noexcept { return (int) (blockStart - lineSample (firstLine - 1)); }

private:
    bool active = false;
    double spacingPpq = 1.0, bpm = 120.0, rate = 48000.0;
    std::int64_t blockStart = 0, firstLine = 0;
};

} // namespace korrin
