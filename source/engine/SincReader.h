#pragma once

#include "FloatLanes.h"

#include <array>
#include <cstddef>

namespace korrin
{

/** The Kaiser window of `beta` at `x` (-1 to 1 across it; 0 outside). */
double kaiserWindow (double x, double beta) noexcept;

/** Into `row`, the weights of a read at `fraction` past the `before`th of `taps` samples: a
    sinc whose cutoff is Nyquist under a Kaiser window of `beta`, summing to one; a whole
    distance weighs exactly 0 or 1, so that a read at a whole sample is that sample. */
void kaiserSincRow (int taps, int before, double fraction, double beta, double* row);

/** A band-limited read between samples: a Kaiser-windowed sinc of 24 taps whose cutoff is
    half the sample rate, passing up to 0.73 of it and stopping from 1.27 of it by more than
    95 dB, so that a read at any fraction leaves no image of a tone up to 15 kHz above
    -95 dBc at 44.1 kHz and more. Its 512 phases are interpolated in a straight line. A read
    at a whole sample is that sample. */
class SincKernel
{
public:
    static constexpr int taps = 24;
    /** Samples a read at i + f uses before i (and taps - before - 1 after it). */
    static constexpr int before = taps / 2 - 1;
    static constexpr int after = taps - before - 1;
    static constexpr int phases = 512;
    static constexpr int lanes = 8;

    using Weights = std::array<float, taps>;

    /** The one table, built at first use (outside the audio thread: the chain asks for it
        when it is made). */
    static const SincKernel& get();

    /** The weights of samples i - before .. i + after for a read at i + fraction (0 <= f < 1). */
    void weights (float fraction, Weights& out) const noexcept
    {
        const auto at = fraction * (float) phases;
        auto p = (int) at;
        p = p < 0 ? 0 : (p >= phases ? phases - 1 : p);
        const auto t = at - (float) p;
        const auto* a = &table[(std::size_t) p * taps];
        const auto* b = a + taps;
        for (int k = 0; k < taps; k += 4)
        {
            const auto ak = loadLanes (a + k);
            storeLanes (out.data() + k, ak + t * (loadLanes (b + k) - ak));
        }
    }

    /** Sum of `samples[k] * weights[k]`, the samples contiguous from i - before: in eight
        running sums (two vectors of four) added in a fixed order, which every build adds alike. */
    static float apply (const float* samples, const Weights& w) noexcept
    {
        static_assert (taps % lanes == 0 && lanes == 8);
        FloatLanes low{}, high{};
        for (int k = 0; k < taps; k += lanes)
        {
            low += loadLanes (samples + k) * loadLanes (w.data() + k);
            high += loadLanes (samples + k + 4) * loadLanes (w.data() + k + 4);
        }
        return sumLanes (low, high);
    }

private:
    SincKernel();
    std::array<float, (phases + 1) * taps> table{};
};

} // namespace korrin
