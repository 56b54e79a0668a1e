#pragma once

#include <array>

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
        for (auto& s : in)
            s.fill (0.0f);
        for (auto& s : out)
            s.fill (0.0f);
    }

    /** The left and right outputs for the pairs (earlier, later) of each. */
    void process (float leftEarlier, float leftLater, float rightEarlier, float rightLater, float& left, float& right) noexcept;

private:
    // Per section, the four chains: left later, left earlier, right later, right earlier.
    std::array<std::array<float, 4>, sectionsPerChain> in{}, out{};
};

} // namespace korrin
