// The halfband decimator by signal: sines at twice the rate in, their level out.
#include "HalfbandDecimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace korrin;

namespace
{
/** The level in dB of a sine of `share` of the lower rate's Nyquist (at twice the rate)
    after the decimator, once it has settled. */
double levelOf (double share)
{
    HalfbandDecimator d;
    const auto omega = 3.14159265358979323846 * share / 2.0; // per sample at twice the rate
    double power = 0.0;
    for (int n = 0; n < 60000; ++n)
    {
        float y = 0.0f, right = 0.0f; // the right channel a cosine: its own chains
        d.process ((float) std::sin (omega * 2 * n), (float) std::sin (omega * (2 * n + 1)), (float) std::cos (omega * 2 * n),
                   (float) std::cos (omega * (2 * n + 1)), y, right);
        if (n >= 20000)
            power += (double) y * y;
    }
    // The sampled sine's mean square is half its amplitude's square.
    return 10.0 * std::log10 (std::max (2.0 * power / 40000.0, 1.0e-24));
}
} // namespace

TEST (HalfbandDecimator, PassesUpTo0985OfNyquistAndStopsFrom1015)
{
    for (const double share : { 0.01, 0.3, 0.6, 0.9, 0.95, 0.985 })
        EXPECT_NEAR (levelOf (share), 0.0, 0.001) << share;
    for (const double share : { 1.015, 1.05, 1.2, 1.5, 1.9, 1.99 })
        EXPECT_LT (levelOf (share), -100.0) << share;
}
