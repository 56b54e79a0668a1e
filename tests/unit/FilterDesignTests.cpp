/*
 * Checks filter designs in three ways, then the mailbox that carries them between threads.
 * Coefficients are compared with worked numbers, out-of-range inputs must give the same design as
 * the nearest limit, and signals run through an installed design must come out with the expected
 * gain. A design is five plain numbers, which install puts into a Biquad that then filters one
 * sample per call. The mailbox tests post whole groups of designs and check that the taker gets
 * the newest group, once and unmixed.
 */
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <thread>

using namespace korrin;

namespace
{
// The expected values run b0, b1, b2, a1, a2, with the set already scaled so that a0 is 1. The
// tolerance of 1e-4 covers the rounding of the printed numbers.
void expectCoefficients (const BiquadCoefficients& c, std::array<float, 5> expected, const char* what)
{
    EXPECT_NEAR (c.b0, expected[0], 1e-4) << what;
    EXPECT_NEAR (c.b1, expected[1], 1e-4) << what;
    EXPECT_NEAR (c.b2, expected[2], 1e-4) << what;
    EXPECT_NEAR (c.a1, expected[3], 1e-4) << what;
    EXPECT_NEAR (c.a2, expected[4], 1e-4) << what;
}

// Exact float equality, with no tolerance: it shows that an input was limited before the design
// was computed, not that two designs are merely close. A NaN in either set makes the answer false.
bool same (const BiquadCoefficients& a, const BiquadCoefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

/** Gain of a design at `frequency`, measured by running a sine through a filter. */
double measuredGain (const BiquadCoefficients& c, double rate, double frequency)
{
    Biquad filter;
    install (filter, c);
    // One second of samples, so a whole-number frequency completes whole cycles.
    const auto n = (int) rate;
    auto x = test::sine (frequency, rate, n, 0.5f);
    for (auto& v : x)
        v = filter.processSample (v);
    // Measures over the second half, after the filter's start-up transient has died down, and
    // divides by the input amplitude of 0.5 to get a gain.
    return test::amplitudeAt (x, rate, frequency, n / 2, n / 2) / 0.5;
}
} // namespace

// All three modes share a1 and a2, since the poles depend on frequency and Q alone; the mode
// changes just the b values. The low-pass sums show unity gain at DC: (0.0046039 + 0.0092079 +
// 0.0046039) / (1 - 1.79907 + 0.817487) is about 1.
TEST (FilterDesign, MetaFilterWorkedValues)
{
    expectCoefficients (designMetaFilter (44100, 1000, 0.707f, MetaFilterMode::lowPass),
                        { 0.0046039f, 0.0092079f, 0.0046039f, -1.79907f, 0.817487f }, "low-pass");
    expectCoefficients (designMetaFilter (44100, 1000, 0.707f, MetaFilterMode::highPass),
                        { 0.90414f, -1.80828f, 0.90414f, -1.79907f, 0.817487f }, "high-pass");
    expectCoefficients (designMetaFilter (44100, 1000, 0.707f, MetaFilterMode::bandPass),
                        { 0.091256f, 0.0f, -0.091256f, -1.79907f, 0.817487f }, "band-pass");
}

TEST (FilterDesign, MetaFilterLimitsAndModes)
{
    // Frequency is held to 20..20000 Hz and Q to 0.1..20. The Q of 15 must differ from 10, which
    // proves that the upper limit is not reached too early.
    const auto lp = MetaFilterMode::lowPass;
    EXPECT_TRUE (same (designMetaFilter (44100, 10, 1, lp), designMetaFilter (44100, 20, 1, lp)));
    EXPECT_TRUE (same (designMetaFilter (44100, 25000, 1, lp), designMetaFilter (44100, 20000, 1, lp)));
    EXPECT_TRUE (same (designMetaFilter (44100, 500, 0.05f, lp), designMetaFilter (44100, 500, 0.1f, lp)));
    EXPECT_FALSE (same (designMetaFilter (44100, 500, 15, lp), designMetaFilter (44100, 500, 10, lp)));
    EXPECT_TRUE (same (designMetaFilter (44100, 500, 25, lp), designMetaFilter (44100, 500, 20, lp)));

    // A border value belongs to the mode above it: 0.33 is already high-pass and 0.66 already
    // band-pass. NaN, which compares false with every number, has to land on band-pass as well.
    EXPECT_EQ (metaFilterModeFor (0.3299f), MetaFilterMode::lowPass);
    EXPECT_EQ (metaFilterModeFor (0.33f), MetaFilterMode::highPass);
    EXPECT_EQ (metaFilterModeFor (0.6599f), MetaFilterMode::highPass);
    EXPECT_EQ (metaFilterModeFor (0.66f), MetaFilterMode::bandPass);
    EXPECT_EQ (metaFilterModeFor (1.0f), MetaFilterMode::bandPass);
    EXPECT_EQ (metaFilterModeFor (std::nanf ("")), MetaFilterMode::bandPass);
}

TEST (FilterDesign, SideEqWorkedValuesAndLimits)
{
    // The last argument maps 0..1 to -12..+12 dB. The cut is the boost turned upside down: swap b
    // and a, then divide by the boost's b0. So 1 / 1.02113 gives 0.9793 and 0.964689 / 1.02113
    // gives 0.9447, the cut's b0 and a2.
    expectCoefficients (designSidePeak (44100, 200, 1.0f), { 1.02113f, -1.98502f, 0.964689f, -1.98502f, 0.985822f }, "+12 dB");
    expectCoefficients (designSidePeak (44100, 200, 0.0f), { 0.979304f, -1.94393f, 0.965419f, -1.94393f, 0.944724f }, "-12 dB");

    // The middle setting is 0 dB. Numerator and denominator must then be exactly equal, so they
    // cancel and the signal passes unchanged.
    const auto flat = designSidePeak (44100, 3000, 0.5f);
    EXPECT_EQ (flat.b0, 1.0f);
    EXPECT_EQ (flat.b1, flat.a1);
    EXPECT_EQ (flat.b2, flat.a2);

    // Gain settings outside 0..1 and frequencies outside 20..20000 Hz give the design at the
    // limit.
    EXPECT_TRUE (same (designSidePeak (44100, 200, 1.5f), designSidePeak (44100, 200, 1.0f)));
    EXPECT_TRUE (same (designSidePeak (44100, 200, -1.0f), designSidePeak (44100, 200, 0.0f)));
    EXPECT_TRUE (same (designSidePeak (44100, 5, 1.0f), designSidePeak (44100, 20, 1.0f)));
    EXPECT_TRUE (same (designSidePeak (44100, 30000, 1.0f), designSidePeak (44100, 20000, 1.0f)));
}

TEST (FilterDesign, MeasuredResponses)
{
    const auto lp = designMetaFilter (48000, 1000, 0.707f, MetaFilterMode::lowPass);
    // At the corner the gain equals Q, hence 0.707. Above it a second-order low-pass falls with
    // the square of frequency: 8000 Hz is 8 times the corner, so about 1/64 = 0.016, under the
    // 0.02 bound.
    EXPECT_NEAR (measuredGain (lp, 48000, 100), 1.0, 0.01);
    EXPECT_NEAR (measuredGain (lp, 48000, 1000), 0.707, 0.01);
    EXPECT_LT (measuredGain (lp, 48000, 8000), 0.02);

    const auto hp = designMetaFilter (48000, 1000, 0.707f, MetaFilterMode::highPass);
    EXPECT_LT (measuredGain (hp, 48000, 100), 0.02);
    EXPECT_NEAR (measuredGain (hp, 48000, 1000), 0.707, 0.01);
    EXPECT_NEAR (measuredGain (hp, 48000, 10000), 1.0, 0.01);

    // The band-pass peaks at 1 whatever its Q. Two octaves away with Q 4 the gain is about 1 /
    // sqrt (1 + (4 * 3.75)^2) = 0.067, which leaves room under 0.1.
    const auto bp = designMetaFilter (48000, 1000, 4.0f, MetaFilterMode::bandPass);
    EXPECT_NEAR (measuredGain (bp, 48000, 1000), 1.0, 0.01);
    EXPECT_LT (measuredGain (bp, 48000, 250), 0.1);
    EXPECT_LT (measuredGain (bp, 48000, 4000), 0.1);

    const auto peak = designSidePeak (48000, 800, 1.0f);
    EXPECT_NEAR (measuredGain (peak, 48000, 800), 3.981, 0.03); // +12 dB at the centre
    EXPECT_NEAR (measuredGain (peak, 48000, 20), 1.0, 0.02);
}

TEST (FilterDesign, LowSampleRatesStayStableNearNyquist)
{
    // Below 40 kHz a 20 kHz design would sit at or beyond half the sample rate.
    for (float rate : { 8000.0f, 22050.0f, 32000.0f, 40000.0f })
    {
        for (auto mode : { MetaFilterMode::lowPass, MetaFilterMode::highPass, MetaFilterMode::bandPass })
        {
            // 20000 is the top of the allowed range, so the general frequency limit alone leaves
            // it unchanged; a further limit tied to the sample rate has to act here. The Q of 10
            // brings the poles close to the unit circle.
            const auto c = designMetaFilter (rate, 20000, 10, mode);
            ASSERT_TRUE (std::isfinite (c.b0) && std::isfinite (c.a1) && std::isfinite (c.a2)) << rate;
            // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
            EXPECT_LT (std::abs (c.a2), 1.0f) << rate;
            // With the worked low-pass values the test reads 1.79907 < 1 + 0.817487, which holds
            // by a small margin, as it does for any low corner.
            EXPECT_LT (std::abs (c.a1), 1.0f + c.a2) << rate;
        }
        const auto peak = designSidePeak (rate, 20000, 1.0f);
        EXPECT_LT (std::abs (peak.a2), 1.0f) << rate;
        EXPECT_LT (std::abs (peak.a1), 1.0f + peak.a2) << rate;
        // The low-pass stays a low-pass: a low tone passes, the top is cut.
        const auto lp = designMetaFilter (rate, 20000, 0.707f, MetaFilterMode::lowPass);
        // The tone scales with the rate, for example 80 Hz at 8000, so it stays far below the
        // corner in each case.
        EXPECT_NEAR (measuredGain (lp, rate, rate / 100.0), 1.0, 0.02) << rate;
    }
}

TEST (FilterDesign, BiquadMatchesJuceFilterAndKeepsItsStateOnInstall)
{
    const auto first = designMetaFilter (48000, 1000, 2, MetaFilterMode::bandPass);
    const auto second = designMetaFilter (48000, 3000, 2, MetaFilterMode::highPass);
    // The 1.0f is a0, which JUCE divides the other five by; passing 1 keeps the numbers identical
    // to those the Biquad gets.
    juce::dsp::IIR::Filter<float> reference (
        new juce::dsp::IIR::Coefficients<float> (first.b0, first.b1, first.b2, 1.0f, first.a1, first.a2));
    Biquad filter;
    install (filter, first);

    const auto x = test::noise (2000, 3);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Assigning through the pointer changes the contents of the coefficients the reference
        // already holds. Both designs are second order, so JUCE has no reason to reset its state.
        if (i == 1000) // a new design mid-stream keeps the state in both
        {
            *reference.coefficients =
                juce::dsp::IIR::Coefficients<float> (second.b0, second.b1, second.b2, 1.0f, second.a1, second.a2);
            install (filter, second);
        }
        // Equality is exact, so the Biquad must do the same float operations in the same order as
        // JUCE's filter. If install cleared the state, the outputs would part from sample 1000 on.
        ASSERT_EQ (filter.processSample (x[i]), reference.processSample (x[i])) << i;
    }
}

TEST (DesignMailbox, HandsOverCompleteSets)
{
    DesignMailbox<2> box;
    DesignMailbox<2>::Designs out;
    EXPECT_FALSE (box.take (out));
    box.post ({ BiquadCoefficients{ 1, 2, 3, 4, 5 }, BiquadCoefficients{ 6, 7, 8, 9, 10 } });
    // Replaces the group that was never taken. The mailbox holds the latest post and is no queue,
    // so 1 to 10 are lost, and a second take finds nothing.
    box.post ({ BiquadCoefficients{ 11, 12, 13, 14, 15 }, BiquadCoefficients{ 16, 17, 18, 19, 20 } });
    ASSERT_TRUE (box.take (out));
    EXPECT_EQ (out[0].b0, 11.0f);
    EXPECT_EQ (out[1].a2, 20.0f);
    EXPECT_FALSE (box.take (out));
}

TEST (DesignMailbox, NeverTearsUnderContention)
{
    DesignMailbox<4> box;
    std::atomic<bool> done{ false };
    std::thread poster (
        [&]
        {
            for (int i = 1; i <= 200000; ++i)
            {
                // One number fills the whole group, so any mixture of two posts shows up as
                // unequal fields. Integers up to 200000 are exact in a float, so no two posts look
                // alike.
                const auto v = (float) i;
                box.post ({ BiquadCoefficients{ v, v, v, v, v }, BiquadCoefficients{ v, v, v, v, v },
                            BiquadCoefficients{ v, v, v, v, v }, BiquadCoefficients{ v, v, v, v, v } });
            }
            done = true;
        });
    int taken = 0;
    DesignMailbox<4>::Designs out;
    // The order matters: done is set after the last post, so once it reads true that post has been
    // made and hasPending can still report it. The final group is therefore taken before the loop
    // ends.
    while (!done.load() || box.hasPending())
        if (box.take (out))
        {
            ++taken;
            for (const auto& c : out)
                ASSERT_TRUE (c.b0 == out[0].b0 && c.a2 == out[0].a2 && c.b1 == out[0].b0);
        }
    // The thread uses box and done by reference, so it must finish before they go out of scope.
    poster.join();
    EXPECT_GT (taken, 0);
}
