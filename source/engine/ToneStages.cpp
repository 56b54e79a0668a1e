/*
 * Sets the envelope follower's smoothing factors and pans a stereo block, either standing or swung
 * by a sine LFO. Block settings come first: they fix centre, depth and LFO step, and decide
 * whether the pan stands or swings. The sample loops then turn phases into positions and positions
 * into left and right gains.
 */
#include "ToneStages.h"

#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace korrin
{
void EnvelopeFollower::setSampleRate (float sr) noexcept
{
    // At 48 kHz, 5 ms is 240 samples, so this is exp(-1/240), about 0.9958; multiplied over 240
    // samples it comes to 1/e.
    attack = std::exp (-1.0f / (0.005f * sr));
    release = std::exp (-1.0f / (0.08f * sr));
}

void AutoPanner::panGains (float position, float& gainL, float& gainR) noexcept
{
    // Maps -1..1 to 0..pi/2, so the squared gains always sum to 2: both are 1 at the centre, and
    // hard left gives 1.414 and 0.
    const auto theta = (position + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    gainL = juce::MathConstants<float>::sqrt2 * std::cos (theta);
    gainR = juce::MathConstants<float>::sqrt2 * std::sin (theta);
}

KORRIN_VECTOR_CLONES void AutoPanner::swing (float* left, float* right, const float* phases, int numSamples, float depth,
                                             float centre) noexcept
{
    // Written with selects only, so that the loop vectorises.
    for (int i = 0; i < numSamples; ++i)
    {
        auto position = fasttrig::sinCyclesBranchless (phases[i]) * depth + centre;
        position = position < -1.0f ? -1.0f : (position > 1.0f ? 1.0f : position);
        const auto d = position * 0.7853981633974483f;
        const auto s = fasttrig::sinQuarter (d), c = fasttrig::cosQuarter (d);
        // Near the centre the gains stay exactly 1, as process() leaves them.
        const auto panned = fasttrig::magnitudeAbove (position, 0.0001f);
        // c - s equals sqrt2 * cos(d + pi/4), the same law as panGains().
        left[i] *= panned ? c - s : 1.0f;
        right[i] *= panned ? c + s : 1.0f;
    }
}

void AutoPanner::configure (float sr, float pan, float rate, float newDepth) noexcept
{
    centre = std::clamp (pan, -1.0f, 1.0f);
    depth = std::clamp (newDepth, 0.0f, 1.0f);
    increment = rate / sr;
    swinging = depth > 0.001f;
}

void AutoPanner::keyTo (std::int64_t firstKey) noexcept
{
    // Uses the increment from configure(), so that must run first for a new rate to count from
    // this key.
    timeline.setRate ((double) increment, firstKey);
    nextKey = firstKey;
    keyedNext = true;
}

void AutoPanner::timelinePhases (float* phases, int numSamples) noexcept
{
    TimelinePhase::fill (phases, numSamples, timeline.at (nextKey), timeline.stepSize());
    // An empty block has no last phase and keeps the old one.
    if (numSamples > 0)
        autoPanPhase = phases[numSamples - 1];
}

void AutoPanner::setBlock (float sr, float pan, float rate, float newDepth) noexcept
{
    configure (sr, pan, rate, newDepth);
    centreRamp.snapTo (centre);
    takeStandingGains();
}

void AutoPanner::takeStandingGains() noexcept
{
    staticPan = !swinging && std::abs (centre) > 0.0001f;
    if (staticPan)
        panGains (centre, staticGainL, staticGainR);
}

void AutoPanner::rampBlock (float sr, float pan, float rate, float newDepth, int rampLength) noexcept
{
    // Read before configure() overwrites it.
    const auto wasSwinging = swinging;
    configure (sr, pan, rate, newDepth);
    // A pan that starts or stops swinging jumps, as the depth does.
    if (wasSwinging != swinging)
        centreRamp.snapTo (centre);
    else
        centreRamp.setTarget (centre, rampLength);
    takeStandingGains();
    // A ramp towards centre 0 needs this, as takeStandingGains() has just cleared the flag there.
    if (!swinging && centreRamp.isRamping())
        staticPan = true; // the moving position's gains, until takeStandingGains()
}

void AutoPanner::swingAround (float* left, float* right, const float* phases, const float* centres, int numSamples,
                              float depth) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto swung = phases != nullptr ? fasttrig::sinCyclesBranchless (phases[i]) * depth : 0.0f;
        // Depth 1 around centre 0.5 would reach 1.5; it is held at 1, giving gains 0 and 1.414.
        const auto position = std::clamp (swung + centres[i], -1.0f, 1.0f);
        float s, c;
        fasttrig::sinCosQuarter (position * 0.7853981633974483f, s, c);
        left[i] *= c - s;
        right[i] *= c + s;
    }
}

} // namespace korrin
