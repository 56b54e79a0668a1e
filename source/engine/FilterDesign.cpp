#include "engine/FilterDesign.h"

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
    return std::fmin (f, 0.49f * sampleRate);
}

BiquadCoefficients designMetaFilter (float sr, float frequency, float q, MetaFilterMode mode) noexcept
{
    const auto f = limitDesignFrequency (frequency, sr);
    const auto invQ = 1.0f / juce::jlimit (0.1f, 20.0f, q);
    const auto t = std::tan (pi * f / sr);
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
    const auto a = std::sqrt (std::fmax (1.0e-15f, gain));
    const auto omega = 2.0f * pi * std::fmax (f, 2.0f) / sr;
    const auto alpha = std::sin (omega) * 0.5f; // Q = 1
    const auto k = -2.0f * std::cos (omega);
    const auto a0 = 1.0f + alpha / a;

    return { (1.0f + alpha * a) / a0, k / a0, (1.0f - alpha * a) / a0, k / a0, (1.0f - alpha / a) / a0 };
}

} // namespace korrin
