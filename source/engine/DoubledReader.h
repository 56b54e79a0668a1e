#pragma once

#include "FloatLanes.h"
#include "SincReader.h"

#include <array>
#include <cstddef>
#include <vector>

namespace korrin
{

/** Band-limited reads at twice a ring's rate, cheaply: beside the ring, a second ring holds
    the value halfway between each pair of its samples (a halfband read of SincKernel, which
    passes up to 0.73 of Nyquist), so the signal is there at twice the rate with nothing in
    the upper half of its band, and a read between those points needs only a short kernel: 16
    Kaiser-windowed sinc taps on the doubled signal (8 samples and 8 halves), stopping every
    image by more than 120 dB. A read at a whole sample or at a half is that value.

    The halves lag the ring: the one after sample j is there once sample j + halfLag is
    written, so a read at p needs everything up to p + reach written. */
class DoubledReader
{
public:
    static constexpr int taps = 16; // on the doubled signal
    static constexpr int phases = 512;
    /** The half after sample j is worked out when sample j + halfLag is written: from
        samples up to j + SincKernel::after, so from none of the last few written, whose
        stores a vector load straight after would stall on. */
    static constexpr int halfLag = SincKernel::after + 4;
    /** Samples a read stays behind the newest one written. */
    static constexpr int reach = taps / 4 + halfLag;

    /** A read: where it starts in the ring and in the halves, and its weights (those of the 8
        samples and of the 8 halves it uses, in two sets of four lanes each). */
    struct Read
    {
        int firstSample = 0; // ring index of the first of 8 samples (not masked)
        int firstHalf = 0;   // halves index of the first of 8 halves (not masked)
        FloatLanes samples[2], halves[2];
    };

    /** Eight running lanes of products, so that the reads of several heads or grains are
        summed across once (sum()). */
    struct Lanes
    {
        FloatLanes low{}, high{};
        float sum() const noexcept { return sumLanes (low, high); }
    };

    /** The one table, built at first use (the engines ask for it when made). */
    static const DoubledReader& get();

    /** A read at `position` (in samples of the ring, >= 0) whose weights are scaled by `gain`. */
    void prepareRead (double position, float gain, Read& read) const noexcept
    {
        const auto twice = 2.0 * position;
        const auto q = (int) twice;
        const auto odd = (q & 1) != 0;
        const auto at = (float) (twice - (double) q) * (float) phases;
        auto p = (int) at;
        p = p < 0 ? 0 : (p >= phases ? phases - 1 : p);
        const auto s = at - (float) p;
        // Each phase's row: the even taps, the odd taps, then their steps to the next phase.
        const auto* row = &table[(std::size_t) p * 2 * taps];
        // On an even doubled index the samples take the odd taps; on an odd one the even taps.
        const auto* samples = odd ? row : row + 8;
        const auto* halves = odd ? row + 8 : row;
        const auto slope = gain * s;
        for (int k = 0; k < 2; ++k)
        {
            read.samples[k] = gain * loadLanes (samples + 4 * k) + slope * loadLanes (samples + taps + 4 * k);
            read.halves[k] = gain * loadLanes (halves + 4 * k) + slope * loadLanes (halves + taps + 4 * k);
        }
        const auto i = q >> 1;
        read.firstSample = i - 3;
        read.firstHalf = odd ? i - 3 : i - 4;
    }

    /** Adds the read's products to the lanes. `size` is the rings' (a power of two). */
    static void accumulate (const Read& read, const float* ring, const float* halves, int size, Lanes& lanes) noexcept
    {
        float scratchS[8], scratchH[8];
        const auto* s = gather (ring, size, read.firstSample, scratchS);
        const auto* h = gather (halves, size, read.firstHalf, scratchH);
        lanes.low += loadLanes (s) * read.samples[0] + loadLanes (h) * read.halves[0];
        lanes.high += loadLanes (s + 4) * read.samples[1] + loadLanes (h + 4) * read.halves[1];
    }

    /** True, with the value there, when `position` is a sample or a half, which the kernel
        would read as that value: the read of a grain moving a whole sample a sample. */
    static bool valueAtPoint (double position, const float* ring, const float* halves, int size, float& value) noexcept
    {
        const auto twice = 2.0 * position;
        const auto q = (int) twice;
        if ((double) q != twice)
            return false;
        const auto i = (q >> 1) & (size - 1);
        value = (q & 1) != 0 ? halves[i] : ring[i];
        return true;
    }

    /** The read's weights times the ring's values, summed in a fixed order. */
    static float apply (const Read& read, const float* ring, const float* halves, int size) noexcept
    {
        Lanes lanes;
        accumulate (read, ring, halves, size, lanes);
        return lanes.sum();
    }

    /** The half after sample `newest - halfLag`, once `ring[newest]` is written. */
    static void writeHalf (const float* ring, float* halves, int size, int newest) noexcept;

    /** The `count` halves up to the one after `newest - halfLag`: for a ring whose halves were
        not kept while it was written (count is clamped to the ring). */
    static void rebuildHalves (const float* ring, float* halves, int size, int newest, int count) noexcept;

private:
    DoubledReader();

    /** 8 values from `first` on, copied where they wrap around the ring's end. */
    static const float* gather (const float* ring, int size, int first, float (&scratch)[8]) noexcept
    {
        if (first >= 0 && first + 8 <= size)
            return ring + first;
        for (int k = 0; k < 8; ++k)
            scratch[k] = ring[(first + k) & (size - 1)];
        return scratch;
    }

    // Per phase: the 8 even taps and the 8 odd ones, then each one's step to the next phase.
    std::vector<float> table;
};

} // namespace korrin
