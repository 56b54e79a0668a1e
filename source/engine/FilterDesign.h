#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korrin
{

/** Normalised second-order coefficients (a0 = 1). */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

enum class MetaFilterMode
{
    lowPass,
    highPass,
    bandPass
};

/** Below 0.33 low-pass, below 0.66 high-pass, anything else (NaN included) band-pass. */
MetaFilterMode metaFilterModeFor (float modeValue) noexcept;

/** Limits a design frequency to 20..20000 Hz and keeps it just under half the sample
    rate, where the bilinear designs stop being usable (below 40 kHz rates). */
float limitDesignFrequency (float frequency, float sampleRate) noexcept;

/** Bilinear low-, high- or band-pass with prewarping; frequency and Q are limited here. */
BiquadCoefficients designMetaFilter (float sampleRate, float frequency, float q, MetaFilterMode mode) noexcept;

/** Side-EQ band: a Q = 1 peak whose gain is (width - 0.5) * 24 dB, limited to +-12 dB. */
BiquadCoefficients designSidePeak (float sampleRate, float frequency, float width) noexcept;

/** Second-order IIR filter in transposed direct form II: the arithmetic of
    juce::dsp::IIR::Filter<float> for a second-order design, sample for sample, but inline
    and without per-call order checks, which cost a sixth of the whole audio path. */
struct Biquad
{
    float processSample (float x) noexcept
    {
        const auto y = c.b0 * x + s0;
        s0 = c.b1 * x - c.a1 * y + s1;
        s1 = c.b2 * x - c.a2 * y;
        return y;
    }

    /** Clears the state; the design stays. */
    void reset() noexcept { s0 = s1 = 0.0f; }

    /** True when processing would return every input unchanged: a design whose
        numerator equals its denominator, with no state left to ring out. */
    bool passesUnchanged() const noexcept { return c.b0 == 1.0f && c.b1 == c.a1 && c.b2 == c.a2 && s0 == 0.0f && s1 == 0.0f; }

    BiquadCoefficients c; // pass-through until a design is installed
    float s0 = 0.0f, s1 = 0.0f;
};

/** Runs x[0..n) through stages[0], then stages[1], ... (at most 4), in place: the values of
    processSample stage after stage, sample for sample. Stage j works on sample i - j while
    stage 0 works on sample i, so the stages' recursions overlap instead of queueing. */
void processCascade (Biquad* const* stages, int numStages, float* x, int n) noexcept;

/** Installs a design, keeping the filter's state. */
inline void install (Biquad& filter, const BiquadCoefficients& c) noexcept
{
    filter.c = c;
}

} // namespace korrin
