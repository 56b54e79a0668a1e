// The meta filter as a stage: its still response is the bilinear design's, its modulation
// runs on a grid of its own whatever the block size, and it cannot be driven unstable.
#include "MetaFilter.h"
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using namespace korrin;

namespace
{
/** The bilinear design's gain in dB, from JUCE's own designs in double: the response the
    float biquad stood for (its float coefficients drift from it at low cutoffs). */
double designGainDb (double rate, float cutoff, float q, float mode, double frequency)
{
    using C = juce::dsp::IIR::Coefficients<double>;
    const auto m = metaFilterModeFor (mode);
    const auto c = m == MetaFilterMode::lowPass    ? C::makeLowPass (rate, cutoff, q)
                   : m == MetaFilterMode::highPass ? C::makeHighPass (rate, cutoff, q)
                                                   : C::makeBandPass (rate, cutoff, q);
    return juce::Decibels::gainToDecibels (c->getMagnitudeForFrequency (frequency, rate), -400.0);
}

/** The settled filter's impulse response, `length` samples. */
std::vector<float> impulseResponse (double rate, MetaFilterSettings s, int length)
{
    MetaFilter f;
    f.prepare (rate);
    f.setBlock (s, true, true);
    std::vector<float> left ((size_t) length), right ((size_t) length);
    left[0] = right[0] = 1.0f;
    f.process (left.data(), right.data(), length, nullptr, 0.0f);
    EXPECT_EQ (left, right);
    return left;
}

double measuredGainDb (const std::vector<float>& h, double w)
{
    std::complex<double> sum;
    const auto step = std::polar (1.0, -w);
    std::complex<double> z = 1.0;
    for (auto v : h)
    {
        sum += (double) v * z;
        z *= step;
    }
    return 20.0 * std::log10 (std::abs (sum));
}
} // namespace

TEST (MetaFilter, StillResponseIsTheBilinearDesignsWithinAHundredthOfADecibel)
{
    const float modes[] = { 0.0f, 0.5f, 1.0f };
    const float qs[] = { 0.1f, 0.707f, 3.0f, 10.0f, 20.0f };
    const float cutoffs[] = { 60.0f, 1000.0f, 9000.0f, 18000.0f };
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto mode : modes)
            for (const auto q : qs)
                for (const auto fc : cutoffs)
                {
                    // Long enough for the slowest ring (Q 20 at 60 Hz) to die away below float's noise.
                    const auto h = impulseResponse (rate, { fc, q, 0.5f, 0.0f, mode, 0.0f }, fc < 100.0f ? 1 << 18 : 1 << 15);
                    for (int i = 0; i < 24; ++i)
                    {
                        const auto f = 20.0 * std::pow (1000.0, i / 23.0) * (rate / 44100.0) * 0.999;
                        const auto w = 2.0 * juce::MathConstants<double>::pi * f / rate;
                        const auto expected = designGainDb (rate, fc, q, mode, f);
                        if (expected < -60.0)
                            continue; // where both are float rounding noise
                        ASSERT_NEAR (measuredGainDb (h, w), expected, 0.01)
                            << rate << " Hz, mode " << mode << ", Q " << q << ", cutoff " << fc << ", at " << f << " Hz";
                    }
                }
}

TEST (MetaFilter, FastCoefficientsMatchTheLibrary)
{
    for (float f = 20.0f; f < 23500.0f; f *= 1.01f)
        ASSERT_NEAR (prewarpedGain (f, 48000.0f), std::tan (juce::MathConstants<double>::pi * f / 48000.0),
                     2e-6 * std::tan (juce::MathConstants<double>::pi * f / 48000.0))
            << f;
    for (float x = -20.0f; x < 20.0f; x += 0.013f)
        ASSERT_NEAR (exp2Fast (x), std::exp2 ((double) x), 3e-7 * std::exp2 ((double) x)) << x;
}

TEST (MetaFilter, ControlsFarOutOfRangeAndANaNExponentStayFinite)
{
    // An editor's write may leave any finite value in a slot: an envelope amount of 1e38 on a
    // silent envelope once made four octaves of it inf × 0, a NaN that reached exp2Fast's
    // conversion to int (the fuzzer found it).
    EXPECT_EQ (exp2Fast (std::numeric_limits<float>::quiet_NaN()), std::exp2 (-60.0f));
    EXPECT_EQ (exp2Fast (1.0e30f), std::exp2 (60.0f));
    MetaFilter f;
    f.prepare (48000.0);
    MetaFilterSettings s;
    s.envelopeAmount = 1.0e38f;
    s.lfoDepth = 3.0e38f;
    s.lfoRate = 7.0f;
    f.setBlock (s, true, true);
    std::vector<float> left (4096, 0.25f), right (4096, -0.25f), envelope (4096, 0.0f);
    f.process (left.data(), right.data(), 4096, envelope.data(), 0.0f);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
}

TEST (MetaFilter, ModulationIsTheSameAtEveryBlockSizeAndStable)
{
    // Cutoff swept by the LFO from 20 Hz to the top at Q 20, and by the envelope.
    const MetaFilterSettings s{ 5000.0f, 20.0f, 10.0f, 1.0f, 0.0f, 1.0f };
    const auto input = test::noise (48000, 3, 0.1f);
    std::vector<float> env (input.size());
    for (size_t i = 0; i < env.size(); ++i)
        env[i] = std::abs (input[i]) * 10.0f; // a full-scale envelope

    std::vector<float> reference;
    for (const int block : { 1, 7, 32, 500, 4096 })
    {
        MetaFilter f;
        f.prepare (48000.0);
        auto left = input, right = input;
        for (int start = 0; start < (int) input.size(); start += block)
        {
            const auto n = std::min (block, (int) input.size() - start);
            f.setBlock (s, true, start == 0);
            f.process (left.data() + start, right.data() + start, n, env.data() + start, 0.0f);
        }
        // Q 20 rings at most 26 dB over the input's peak of 0.1 (-20 dBFS).
        EXPECT_LT (test::peak (left), 2.0f) << block;
        if (reference.empty())
            reference = left;
        else
            EXPECT_EQ (left, reference) << block;
    }
}
