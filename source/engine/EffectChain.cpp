#include "engine/EffectChain.h"

#include <cmath>

namespace korrin
{
namespace
{
float quantise (float x, float steps) noexcept
{
    return std::round (x * steps) / steps; // halves away from zero
}

/** Values the per-sample loop uses, fixed before it starts. */
struct BlockConstants
{
    bool crushOn;
    float crushSteps;
    bool pitchOn;
    float pitchRatio;
    bool envelopeOn;
    bool filterOn;
    bool grainOn;
    float grainMix, grainDelay, grainFeedback, grainRatio, grainSpray;
    bool wetOnly;
    float dryWet;
    float gainFactor;

    BlockConstants (const ChainValues& v) noexcept
        : crushOn (v.crush > 0.001f), crushSteps (std::exp2 (16.0f - 14.5f * v.crush)), pitchOn (std::abs (v.pitch) > 0.05f),
          pitchRatio (std::exp2 (v.pitch / 12.0f)), envelopeOn (v.filter.envelopeAmount > 0.001f), filterOn (v.filterOn),
          grainOn (v.grainMix > 0.001f), grainMix (v.grainMix),
          grainDelay (std::clamp (v.grainTimeMs * 0.001f * v.glitch.sampleRate, 1.0f, 524284.0f)),
          grainFeedback (std::clamp (v.grainFeedback, 0.0f, 0.95f)), grainRatio (std::exp2 (v.grainPitch / 12.0f)),
          grainSpray (std::clamp (v.grainSpray, 0.0f, 1.0f) * 0.05f * v.glitch.sampleRate), wetOnly (v.dryWet >= 0.999f),
          dryWet (v.dryWet), gainFactor (v.gainDb > -100.0f ? std::pow (10.0f, v.gainDb / 20.0f) : 0.0f)
    {
    }
};
} // namespace

void EffectChain::prepare (double sampleRate) noexcept
{
    resetFilters();
    pitchShifterL.prepare (sampleRate);
    pitchShifterR.prepare (sampleRate);
    grainDelayL.prepare (sampleRate);
    grainDelayR.prepare (sampleRate);
    panner.autoPanPhase = 0.0f;
    filterModulation.filterLfoPhase = 0.0f;
    envelopeFollower.envelope = 0.0f;
    envelopeFollower.setSampleRate ((float) sampleRate);
    glitch.prepare();
    taps.prepare();
}

void EffectChain::release() noexcept
{
    resetFilters();
    pitchShifterL.clear();
    pitchShifterR.clear();
    grainDelayL.clear();
    grainDelayR.clear();
}

void EffectChain::resetFilters() noexcept
{
    metaFilterL.reset();
    metaFilterR.reset();
    for (auto& filter : sideEQFilters)
        filter.reset();
}

void EffectChain::setMetaFilter (const BiquadCoefficients& design) noexcept
{
    install (metaFilterL, design);
    install (metaFilterR, design);
}

void EffectChain::setSideEQ (const std::array<BiquadCoefficients, 4>& designs) noexcept
{
    for (size_t band = 0; band < 4; ++band)
        install (sideEQFilters[band], designs[band]);
}

void EffectChain::beginBlock (int numSamples, const ChainValues& v) noexcept
{
    const auto sr = v.glitch.sampleRate;
    setSideEQ (v.sideEQ);
    sampleSlot.beginBlock ((double) sr);
    setMetaFilter (filterModulation.advance (v.filter, sr, numSamples, envelopeFollower.envelope));

    glitch.beginBlock (v.glitch);
    if (v.startEvent)
        glitch.startEvent (random);
}

void EffectChain::process (float* left, float* right, int numSamples, int numChannels, const ChainValues& v) noexcept
{
    beginBlock (numSamples, v);
    if (numSamples > 0)
        processSamples (left, right, numSamples, numChannels, v);
    endBlock();
}

void EffectChain::processSamples (float* left, float* right, int numSamples, int numChannels, const ChainValues& v) noexcept
{
    const BlockConstants k (v);
    stereoField.setWidths (v.widths[0], v.widths[1], v.widths[2], v.widths[3]);
    stereoField.setBands (sideEQFilters);
    panner.setBlock (v.glitch.sampleRate, v.pan, v.panRate, v.panDepth);
    const auto samplePlays = sampleSlot.playsThisBlock();

    for (int n = 0; n < numSamples; ++n)
    {
        float xL = left != nullptr ? left[n] : 0.0f;
        float xR = right != nullptr ? right[n] : xL;

        if (samplePlays)
            sampleSlot.addNext (xL, xR, numChannels);

        if (k.envelopeOn)
            envelopeFollower.process (xL, xR);

        float yL = xL, yR = xR;
        glitch.process (yL, yR, v.latched != nullptr && v.latched->load (std::memory_order_relaxed), random);

        if (k.crushOn)
        {
            yL = quantise (yL, k.crushSteps);
            yR = quantise (yR, k.crushSteps);
        }

        if (k.pitchOn)
        {
            yL = pitchShifterL.process (yL, k.pitchRatio);
            yR = pitchShifterR.process (yR, k.pitchRatio);
        }

        if (k.filterOn)
        {
            yL = metaFilterL.processSample (yL);
            yR = metaFilterR.processSample (yR);
        }

        if (numChannels >= 2)
            stereoField.process (yL, yR);

        if (k.grainOn)
        {
            const auto wetL = grainDelayL.process (yL, k.grainDelay, k.grainFeedback, k.grainRatio, k.grainSpray, random);
            const auto wetR = grainDelayR.process (yR, k.grainDelay, k.grainFeedback, k.grainRatio, k.grainSpray, random);
            yL = yL * (1.0f - k.grainMix) + wetL * k.grainMix;
            yR = yR * (1.0f - k.grainMix) + wetR * k.grainMix;
        }

        panner.process (yL, yR);

        float outL = yL, outR = yR;
        if (!k.wetOnly)
        {
            outL = yL * k.dryWet + xL * (1.0f - k.dryWet);
            outR = yR * k.dryWet + xR * (1.0f - k.dryWet);
        }
        outL *= k.gainFactor;
        outR *= k.gainFactor;

        if (left != nullptr)
            left[n] = outL;
        if (right != nullptr)
            right[n] = outR;

        taps.push ((outL + outR) * 0.5f);
    }
}

} // namespace korrin
