// The band-limited read by signal: tones read slower than they were written leave no image
// above -90 dBc, a constant reads as itself, a whole sample as that sample.
#include "SincReader.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

using namespace korrin;

namespace
{
/** `tone` Hz at -6 dBFS written at `rate`, read back at `speed` samples a sample. */
std::vector<float> readAtSpeed (double rate, double tone, double speed, int length)
{
    const auto& kernel = SincKernel::get();
    const auto written = (int) (length * speed) + SincKernel::taps * 2;
    std::vector<float> in ((size_t) written);
    for (int i = 0; i < written; ++i)
        in[(size_t) i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * tone * i / rate));
    std::vector<float> out ((size_t) length);
    SincKernel::Weights w;
    for (int n = 0; n < length; ++n)
    {
        const auto position = SincKernel::before + n * speed;
        const auto i = (int) position;
        kernel.weights ((float) (position - i), w);
        out[(size_t) n] = SincKernel::apply (&in[(size_t) (i - SincKernel::before)], w);
    }
    return out;
}
} // namespace

TEST (SincKernel, ReadsSlowerLeaveNoImageAboveMinus90dBcAt44And48kHz)
{
    auto worst = -300.0;
    for (const double rate : { 44100.0, 48000.0 })
        for (const double tone : { 1000.0, 5000.0, 9000.0, 15000.0 })
            for (const double speed : { 0.0595, 0.145, 0.5, 0.7071, 0.93 })
            {
                const auto out = readAtSpeed (rate, tone, speed, 3 << 15);
                const auto s = test::Spectrum::welch (out, rate, 15);
                double at = 0.0;
                const auto dbc = test::worstSpurDbc (s, rate, tone * speed, 0.0, &at);
                worst = std::max (worst, dbc);
                EXPECT_LE (dbc, -90.0) << tone << " Hz at " << speed << "x, " << rate << " Hz: " << at << " Hz";
            }
    std::cout << "worst image: " << worst << " dBc\n";
}

TEST (SincKernel, AConstantReadsAsItselfAndAWholeSampleAsThatSample)
{
    const auto& kernel = SincKernel::get();
    SincKernel::Weights w;
    std::vector<float> ones (SincKernel::taps, 1.0f), impulse (SincKernel::taps, 0.0f);
    impulse[SincKernel::before] = 1.0f;
    for (const float f : { 0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 0.999f })
    {
        kernel.weights (f, w);
        EXPECT_NEAR (SincKernel::apply (ones.data(), w), 1.0f, 1.0e-6f) << f;
    }
    kernel.weights (0.0f, w);
    EXPECT_EQ (SincKernel::apply (impulse.data(), w), 1.0f);
    for (int k = 0; k < SincKernel::taps; ++k)
        EXPECT_EQ (w[(size_t) k], k == SincKernel::before ? 1.0f : 0.0f) << k;
}
