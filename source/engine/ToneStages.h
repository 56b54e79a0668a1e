#pragma once

#include "FastTrig.h"
#include "FilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korrin
{

/** Peak follower with a 5 ms attack and an 80 ms release. */
struct EnvelopeFollower
{
    void setSampleRate (float sampleRate) noexcept;

    void process (float left, float right) noexcept
    {
        const auto peak = std::max (std::abs (left), std::abs (right));
        const auto k = peak > envelope ? attack : release;
        envelope = envelope * k + peak * (1.0f - k);
    }

    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
};

/** The block-rate LFO of the meta filter and the modulated design it gives. */
struct MetaFilterModulation
{
    struct Values
    {
        float cutoff, resonance, lfoRate, lfoDepth, mode, envelopeAmount;
    };

    /** Advances the LFO by one block of `numSamples` and returns the modulated design. */
    BiquadCoefficients advance (const Values& v, float sampleRate, int numSamples, float envelope) noexcept;

    /** Cutoff before the design limits: LFO swing times up to four octaves of envelope. */
    static float modulatedCutoff (const Values& v, float lfo, float envelope) noexcept;

    float filterLfoPhase = 0.0f;
};

/** Mid/side width: the side signal through the four peak bands, then scaled by twice
    the mean band width. */
struct StereoField
{
    void setWidths (float w1, float w2, float w3, float w4) noexcept { sideGain = (w1 + w2 + w3 + w4) * 0.5f; }

    /** Picks the bands that change the side signal this block; flat, settled bands would
        return it unchanged, bit for bit, and are skipped. */
    void setBands (std::array<Biquad, 4>& bands) noexcept
    {
        numActive = 0;
        for (auto& band : bands)
            if (!band.passesUnchanged())
                active[(size_t) numActive++] = &band;
    }

    /** process() over a block of at most maxBlock samples. */
    void processBlock (float* left, float* right, int numSamples) const noexcept
    {
        if (numActive == 0)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto mid = (left[i] + right[i]) * 0.5f;
                const auto side = (left[i] - right[i]) * 0.5f * sideGain;
                left[i] = mid + side;
                right[i] = mid - side;
            }
            return;
        }
        float mid[maxBlock], side[maxBlock];
        for (int i = 0; i < numSamples; ++i)
        {
            mid[i] = (left[i] + right[i]) * 0.5f;
            side[i] = (left[i] - right[i]) * 0.5f;
        }
        processCascade (active.data(), numActive, side, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = side[i] * sideGain;
            left[i] = mid[i] + s;
            right[i] = mid[i] - s;
        }
    }

    void process (float& left, float& right) const noexcept
    {
        const auto mid = (left + right) * 0.5f;
        auto side = (left - right) * 0.5f;
        for (int i = 0; i < numActive; ++i)
            side = active[(size_t) i]->processSample (side);
        side *= sideGain;
        left = mid + side;
        right = mid - side;
    }

    static constexpr int maxBlock = 256;
    float sideGain = 1.0f;

private:
    std::array<Biquad*, 4> active{};
    int numActive = 0;
};

/** Equal-power pan with unity at the centre, optionally swung by a sine LFO. */
struct AutoPanner
{
    void setBlock (float sampleRate, float pan, float rate, float depth) noexcept;

    void process (float& left, float& right) noexcept
    {
        if (staticPan)
        {
            left *= staticGainL;
            right *= staticGainR;
            return;
        }
        if (!swinging)
            return;

        const auto position = std::clamp (fasttrig::sinCycles (nextPhase()) * depth + centre, -1.0f, 1.0f);
        if (std::abs (position) > 0.0001f)
        {
            // With theta = pi / 4 + d: sqrt 2 cos theta = cos d - sin d, sqrt 2 sin theta = cos d + sin d.
            float s, c;
            fasttrig::sinCosQuarter (position * 0.7853981633974483f, s, c);
            left *= c - s;
            right *= c + s;
        }
    }

    /** process() over a block of at most maxBlock samples. */
    void processBlock (float* left, float* right, int numSamples) noexcept
    {
        if (staticPan)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] *= staticGainL;
                right[i] *= staticGainR;
            }
            return;
        }
        if (!swinging)
            return;

        float phases[maxBlock];
        for (int i = 0; i < numSamples; ++i)
            phases[i] = nextPhase();
        swing (left, right, phases, numSamples, depth, centre);
    }

    static void panGains (float position, float& gainL, float& gainR) noexcept;

    /** The swing's gains for a block of LFO phases, applied. */
    static void swing (float* left, float* right, const float* phases, int numSamples, float depth, float centre) noexcept;

    static constexpr int maxBlock = 256;

    float autoPanPhase = 0.0f;

private:
    /** The LFO phase one sample on, kept in (0, 1]. */
    float nextPhase() noexcept
    {
        autoPanPhase += increment;
        while (autoPanPhase > 1.0f)
            autoPanPhase -= 1.0f;
        return autoPanPhase;
    }

    float centre = 0.0f;
    float depth = 0.0f;
    float increment = 0.0f;
    bool swinging = false;
    bool staticPan = false;
    float staticGainL = 1.0f, staticGainR = 1.0f;
};

} // namespace korrin
