/*
 * Runs an EffectChain's stages over a block in a loop of its own, one sample at a time. Settings
 * are turned into ratios, delays and factors once per block, between the chain's beginBlock and
 * endBlock. Each sample then passes from input and sample slot through the effects to the dry/wet
 * mix, the gain and the taps.
 */
#include "PlainChain.h"

#include <cmath>

namespace korrin::test
{

PlainChain::PlainChain() : chain (std::make_unique<EffectChain>()) {}

void PlainChain::process (float* left, float* right, int numSamples, int numChannels, const ChainValues& v) noexcept
{
    auto& c = *chain;
    c.beginBlock (v, numSamples);

    const auto sr = v.glitch.sampleRate;
    const auto crushOn = v.crush > 0.001f;
    // Steps per unit of amplitude, fewer as crush rises: at 1 it is 2^1.5, about 2.83, so an input
    // of 0.3 rounds to 1 step and comes out as 0.354.
    const auto crushSteps = std::exp2 (16.0f - 14.5f * v.crush);
    const auto pitchOn = std::abs (v.pitch) > 0.05f;
    const auto pitchRatio = std::exp2 (v.pitch / 12.0f);
    const auto grainOn = v.grainMix > 0.001f;
    const auto grainDelay = std::clamp (v.grainTimeMs * 0.001f * sr, 1.0f, 524284.0f);
    const auto grainFeedback = std::clamp (v.grainFeedback, 0.0f, 0.95f);
    const auto grainRatio = std::exp2 (v.grainPitch / 12.0f);
    const auto grainSpray = std::clamp (v.grainSpray, 0.0f, 1.0f) * 0.05f * sr;
    // At -100 dB or below the factor is exactly 0, true silence; -20 dB gives 0.1.
    const auto gainFactor = v.gainDb > -100.0f ? std::pow (10.0f, v.gainDb / 20.0f) : 0.0f;
    c.stereoField.setWidths (v.widths[0], v.widths[1], v.widths[2], v.widths[3]);
    c.stereoField.setBands (c.sideEQ.bands);
    c.panner.setBlock (sr, v.pan, v.panRate, v.panDepth);

    // The block's glitch actions, which the tests give only at its first sample, through an
    // empty block (as a host's block of no samples carries them out).
    if (v.actions != nullptr)
        c.glitch.processBlock (nullptr, nullptr, 0, v.latched, c.random);
    for (int n = 0; n < numSamples; ++n)
    {
        float xL = left != nullptr ? left[n] : 0.0f;
        // A missing right channel runs as a copy of the left, and a missing left as silence, so
        // the stages and taps still get two values.
        float xR = right != nullptr ? right[n] : xL;
        if (c.sampleSlot.playsThisBlock())
            c.sampleSlot.addNext (xL, xR, numChannels);
        const auto envelopeOn = v.filter.envelopeAmount > 0.001f;
        if (envelopeOn)
            c.envelopeFollower.process (xL, xR);
        // With the follower off this is the last value it reached, and the filter gets a null
        // pointer beside it.
        const auto envelope = c.envelopeFollower.envelope;

        float yL = xL, yR = xR;
        c.glitch.process (yL, yR, v.latched != nullptr && v.latched->load(), c.random);
        if (crushOn)
        {
            yL = std::round (yL * crushSteps) / crushSteps;
            yR = std::round (yR * crushSteps) / crushSteps;
        }
        if (pitchOn)
        {
            yL = c.pitchShifterL.process (yL, pitchRatio);
            yR = c.pitchShifterR.process (yR, pitchRatio);
        }
        c.metaFilter.process (&yL, &yR, 1, envelopeOn ? &envelope : nullptr, envelope);
        if (numChannels >= 2)
            c.stereoField.process (yL, yR);
        if (grainOn)
        {
            // Both sides are passed the chain's one random source, so left before right is part of
            // the result.
            const auto wetL = c.grainDelayL.process (yL, grainDelay, grainFeedback, grainRatio, grainSpray, c.random);
            const auto wetR = c.grainDelayR.process (yR, grainDelay, grainFeedback, grainRatio, grainSpray, c.random);
            yL = yL * (1.0f - v.grainMix) + wetL * v.grainMix;
            yR = yR * (1.0f - v.grainMix) + wetR * v.grainMix;
        }
        c.panner.process (yL, yR);
        if (v.dryWet < 0.999f)
        {
            // The dry part is xL and xR, taken after the sample slot was added, so the loaded
            // sample stays audible at dryWet 0. The gain below scales dry and wet alike.
            yL = yL * v.dryWet + xL * (1.0f - v.dryWet);
            yR = yR * v.dryWet + xR * (1.0f - v.dryWet);
        }
        yL *= gainFactor;
        yR *= gainFactor;
        if (left != nullptr)
            left[n] = yL;
        if (right != nullptr)
            right[n] = yR;
        c.taps.push ((yL + yR) * 0.5f);
    }
    c.endBlock();
}

} // namespace korrin::test
