/*
 * Turns frequency, Q and width settings into second-order filter coefficients, and runs audio
 * through up to four such filters in place. Both designs limit their frequency first and return
 * coefficients already divided by a0, the form Biquad::processSample works with. The cascade runs
 * on copies of the filters and stores them back at the end, so state carries from one block to the
 * next.
 */
#include "FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace korrin
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
}

MetaFilterMode metaFilterModeFor (float m) noexcept
{
    if (m < 0.33f)
        return MetaFilterMode::lowPass;
    if (m < 0.66f)
        return MetaFilterMode::highPass;
    return MetaFilterMode::bandPass;
}

float limitDesignFrequency (float frequency, float sampleRate) noexcept
{
    const auto f = juce::jlimit (20.0f, 20000.0f, frequency);
    // Comes last so that the rate has the final say: at 32 kHz a request for 20000 Hz gives 15680.
    return std::fmin (f, 0.49f * sampleRate);
}

BiquadCoefficients designMetaFilter (float sr, float frequency, float q, MetaFilterMode mode) noexcept
{
    const auto f = limitDesignFrequency (frequency, sr);
    const auto invQ = 1.0f / juce::jlimit (0.1f, 20.0f, q);
    const auto t = std::tan (pi * f / sr);
    // Using t for high-pass and 1 / t otherwise lets all modes share c and a2. At a quarter of the
    // sample rate with Q = 1, n is 1, so c and a2 are both 1/3.
    const auto n = mode == MetaFilterMode::highPass ? t : 1.0f / t;
    const auto nSquared = n * n;
    const auto c = 1.0f / (1.0f + invQ * n + nSquared);
    const auto a2 = c * (1.0f - invQ * n + nSquared);

    switch (mode)
    {
        case MetaFilterMode::lowPass: return { c, 2.0f * c, c, 2.0f * c * (1.0f - nSquared), a2 };
        case MetaFilterMode::highPass: return { c, -2.0f * c, c, 2.0f * c * (nSquared - 1.0f), a2 };
        case MetaFilterMode::bandPass:
        default: return { c * n * invQ, 0.0f, -c * n * invQ, 2.0f * c * (1.0f - nSquared), a2 };
    }
}

BiquadCoefficients designSidePeak (float sr, float frequency, float width) noexcept
{
    const auto f = limitDesignFrequency (frequency, sr);
    const auto gainDb = juce::jlimit (-12.0f, 12.0f, (width - 0.5f) * 24.0f);
    const auto gain = juce::Decibels::decibelsToGain (gainDb);
    // The gain at the centre is a squared, hence the root. Width 0.5 gives 0 dB and a = 1, where
    // numerator and denominator match and the band passes its input unchanged.
    const auto a = std::sqrt (std::fmax (1.0e-15f, gain));
    const auto omega = 2.0f * pi * std::fmax (f, 2.0f) / sr;
    const auto alpha = std::sin (omega) * 0.5f; // Q = 1
    const auto k = -2.0f * std::cos (omega);
    const auto a0 = 1.0f + alpha / a;

    return { (1.0f + alpha * a) / a0, k / a0, (1.0f - alpha * a) / a0, k / a0, (1.0f - alpha / a) / a0 };
}

namespace
{
template <int N> void cascade (Biquad* const* stages, float* x, int n) noexcept
{
    // The stages must be distinct filters: one listed twice would run as two separate copies, and
    // the later write-back would win.
    Biquad local[static_cast<size_t> (N)];
    for (int j = 0; j < N; ++j)
        local[j] = *stages[j];
    // pipe[j]: the input waiting for stage j (pipe[0] the new sample, pipe[N] the output).
    float pipe[static_cast<size_t> (N) + 1]{};

    // In step t, stage j takes sample t - j. Stages go from the last to the first, so each
    // reads its predecessor's output of the step before.
    const auto step = [&] (int t, int first, int last)
    {
        if (t < n)
            pipe[0] = x[t];
        for (int j = last; j >= first; --j)
            pipe[j + 1] = local[j].processSample (pipe[j]);
        if (last == N - 1)
            x[t - (N - 1)] = pipe[N];
    };
    const auto steps = n + N - 1;
    int t = 0;
    // Fills the pipeline, and copes with blocks shorter than it: with N = 4 and n = 2, step 2 runs
    // only stages 1 and 2.
    for (; t < std::min (N - 1, steps); ++t)
        step (t, std::max (0, t - n + 1), std::min (t, N - 1));
    for (; t < n; ++t)
        step (t, 0, N - 1);
    for (; t < steps; ++t)
        step (t, t - n + 1, std::min (t, N - 1));

    for (int j = 0; j < N; ++j)
        *stages[j] = local[j];
}
} // namespace

void processCascade (Biquad* const* stages, int numStages, float* x, int n) noexcept
{
    switch (numStages)
    {
        case 1: cascade<1> (stages, x, n); break;
        case 2: cascade<2> (stages, x, n); break;
        case 3: cascade<3> (stages, x, n); break;
        case 4: cascade<4> (stages, x, n); break;
        // Zero stages, or more than four, leave x as it is.
        default: break;
    }
}

} // namespace korrin
