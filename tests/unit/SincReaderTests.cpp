// The band-limited read by signal: tones read slower than they were written leave no image
// above -90 dBc, a constant reads as itself, a whole sample as that sample.
#include "DoubledReader.h"
#include "SincReader.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace
{
/** A ring of `size` written with `tone` Hz at -6 dBFS at `rate` sample by sample, its halves
    kept as it is written; the newest sample is at size - 1. */
struct DoubledRing
{
    DoubledRing (int size, double rate, double tone) : samples ((size_t) size), halves ((size_t) size)
    {
        for (int i = 0; i < size; ++i)
        {
            samples[(size_t) i] = (float) (0.5 * std::sin (2.0 * 3.14159265358979323846 * tone * i / rate));
            DoubledReader::writeHalf (samples.data(), halves.data(), size, i);
        }
    }
    float read (double position, float gain = 1.0f) const
    {
        DoubledReader::Read r;
        DoubledReader::get().prepareRead (position, gain, r);
        return DoubledReader::apply (r, samples.data(), halves.data(), (int) samples.size());
    }
    std::vector<float> samples, halves;
};
} // namespace

TEST (DoubledReader, ReadsAtTwiceTheRateAsAnIdealReadWouldAndWholeAndHalfPointsAsTheirValues)
{
    // Tones up to 15 kHz at 44.1 and 48 kHz, read at positions that step through every phase,
    // against the sine itself: the error (the halves' ripple in level and phase as much as any
    // image) stays 90 dB below the tone.
    constexpr int size = 1 << 14;
    auto worst = -300.0;
    for (const double rate : { 44100.0, 48000.0 })
        for (const double tone : { 1000.0, 9000.0, 15000.0 })
        {
            const DoubledRing ring (size, rate, tone);
            double error = 0.0;
            for (int n = 0; n < 4000; ++n)
            {
                const auto p = 200.0 + n * 3.0173; // a few samples of each of many phases
                const auto ideal = 0.5 * std::sin (2.0 * 3.14159265358979323846 * tone * p / rate);
                error = std::max (error, std::abs (ring.read (p) - ideal));
            }
            const auto db = 20.0 * std::log10 (error / 0.5);
            worst = std::max (worst, db);
            EXPECT_LE (db, -90.0) << tone << " Hz at " << rate << " Hz";
            EXPECT_EQ (ring.read (300.0), ring.samples[300]);
            EXPECT_EQ (ring.read (300.5), ring.halves[300]);
            EXPECT_EQ (ring.read (300.0, 0.5f), 0.5f * ring.samples[300]);
        }
    std::cout << "worst error: " << worst << " dB\n";
}

TEST (DoubledReader, HalvesRebuiltAfterTheFactAreTheHalvesKeptAlongAndReadsWrapAroundTheRing)
{
    constexpr int size = 1 << 12;
    const DoubledRing kept (size, 48000.0, 5000.0);
    // Every half kept from a whole kernel of samples written (the first ones were kept while
    // the samples before them were not yet there) is the half rebuilt from the samples.
    std::vector<float> rebuilt ((size_t) size, -1.0f);
    DoubledReader::rebuildHalves (kept.samples.data(), rebuilt.data(), size, size - 1, size);
    for (int j = SincKernel::before; j < size - DoubledReader::halfLag; ++j)
        ASSERT_EQ (rebuilt[(size_t) j], kept.halves[(size_t) j]) << j;
    // A read across the end (samples size - 4 .. 3) is the read of the same values elsewhere.
    DoubledRing shifted = kept;
    std::rotate (shifted.samples.begin(), shifted.samples.begin() + 100, shifted.samples.end());
    std::rotate (shifted.halves.begin(), shifted.halves.begin() + 100, shifted.halves.end());
    EXPECT_EQ (kept.read (size - 0.3), shifted.read (size - 100 - 0.3));
    EXPECT_EQ (kept.read (0.7), shifted.read (size - 100 + 0.7));
}
