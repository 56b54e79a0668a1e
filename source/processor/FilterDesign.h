#pragma once

#include <juce_dsp/juce_dsp.h>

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

/** Gives a filter a second-order pass-through design. Allocates: call at construction only. */
void makeSecondOrder (juce::dsp::IIR::Filter<float>& filter);

/** Copies a design into the filter's existing coefficient storage, keeping its state.
    The filter must already be second order; nothing is allocated. */
void install (juce::dsp::IIR::Filter<float>& filter, const BiquadCoefficients& c) noexcept;

/** The design a second-order filter currently holds. */
BiquadCoefficients installedCoefficients (const juce::dsp::IIR::Filter<float>& filter) noexcept;

} // namespace korrin
