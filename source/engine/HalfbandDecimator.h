#pragma once

#include "FloatLanes.h"

#include <array>
#include <cstddef>

namespace korrin
{

/** Two samples at twice the rate in, one out, for a left and a right channel together: a
    polyphase halfband IIR, two chains of seven first-order allpass sections each (their
    coefficients from the elliptic halfband design), flat to within 0.001 dB up to 0.985 of
    the lower rate's Nyquist and more than 100 dB down from 1.015 of it, so that what a pitch
    read puts between the lower and the higher rate's Nyquist never folds back. Its phase is
    not linear: a few samples of delay in the passband. The four chains (two a channel) run
    side by side in one vector. Plain value; the state is its whole memory. */
class HalfbandDecimator
{
public:
    static constexpr int sectionsPerChain = 7;
    static constexpr int coefficientCount = 2 * sectionsPerChain;

    /** The design's coefficients, the even ones for the chain of the later sample. */
    static const std::array<double, coefficientCount>& coefficients();

    void reset() noexcept
    {
        in.fill (FloatLanes{});
        out.fill (FloatLanes{});
    }

    /** The left and right outputs for the pairs (earlier, later) of each. Inline, so that a
        loop over a block, on a copy of the decimator in a local, keeps its state in registers. */
    void process (float leftEarlier, float leftLater, float rightEarlier, float rightLater, float& left, float& right) noexcept
    {
        // Each section: y = a (x - y[-1]) + x[-1]; the later samples through the even
        // coefficients, the earlier through the odd; each output the mean of its two chains.
        FloatLanes x{ leftLater, leftEarlier, rightLater, rightEarlier };
        for (std::size_t s = 0; s < (std::size_t) sectionsPerChain; ++s)
        {
            const auto y = sectionGains[s] * (x - out[s]) + in[s];
            in[s] = x;
            out[s] = y;
            x = y;
        }
        left = 0.5f * (x[0] + x[1]);
        right = 0.5f * (x[2] + x[3]);
    }

private:
    using Gains = std::array<FloatLanes, sectionsPerChain>;
    static const Gains sectionGains; // each section's coefficient for the four chains side by side

    // Per section, the four chains: left later, left earlier, right later, right earlier.
    std::array<FloatLanes, sectionsPerChain> in{}, out{};
};

} // namespace korrin
