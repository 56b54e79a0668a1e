#pragma once

#include <array>

namespace korrin
{

/** Two samples at twice the rate in, one out: a polyphase halfband IIR, two chains of
    first-order allpass sections (their coefficients from the elliptic halfband design),
    flat to within 0.001 dB up to 0.985 of the lower rate's Nyquist and more than 100 dB
    down from 1.015 of it, so that what a pitch read puts between the lower and the higher
    rate's Nyquist never folds back. Its phase is not linear: a few samples of delay in the
    passband. Plain value; the state is its whole memory. */
class HalfbandDecimator
{
public:
    static constexpr int maxSections = 16;

    /** The design: its sections' coefficients, the even ones for the first chain. */
    struct Design
    {
        std::array<double, maxSections> coefficients{};
        int count = 0;
    };
    static const Design& design();

    void reset() noexcept
    {
        stateIn.fill (0.0f);
        stateOut.fill (0.0f);
    }

    /** The output for the pair (earlier, later). */
    float process (float earlier, float later) noexcept;

private:
    std::array<float, maxSections> stateIn{}, stateOut{};
};

} // namespace korrin
