#pragma once

#include "BeatLfo.h"

#include "FastTrig.h"
#include "FilterDesign.h"
#include "TimelinePhase.h"
#include "ValueRamp.h"

#include <algorithm>
#include <optional>
#include <array>
#include <cmath>
#include <cstdint>

namespace korrin
{

/** Peak follower with a 5 ms attack and an 80 ms release. */
struct EnvelopeFollower
{
    void setSampleRate (float sampleRate) noexcept;

    /** Silent, with the times for the rate. */
    void prepare (double sampleRate) noexcept
    {
        clear();
        setSampleRate ((float) sampleRate);
    }
    void clear() noexcept { envelope = 0.0f; }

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

/** Mid/side width: the side signal through the four peak bands, then scaled by twice
    the mean band width. */
struct StereoField
{
    /** Takes the widths at once. */
    void setWidths (float w1, float w2, float w3, float w4) noexcept
    {
        sideGain = sideGainOf ({ { w1, w2, w3, w4 } });
        widthRamps[0].snapTo (w1);
        widthRamps[1].snapTo (w2);
        widthRamps[2].snapTo (w3);
        widthRamps[3].snapTo (w4);
    }

    /** Moves to the widths over `length` samples from where they are, a step at a time
        (glideStep, or advanceWidths when there is no stereo signal to shape). */
    void rampWidths (const std::array<float, 4>& widths, int length) noexcept
    {
        for (size_t band = 0; band < 4; ++band)
            widthRamps[band].setTarget (widths[band], length);
    }

    /** Samples left of a glide step under way (0 when none is). */
    int glideSamplesLeft() const noexcept { return gliding != nullptr ? glideLeft : 0; }

    bool widthsRamping() const noexcept
    {
        return std::any_of (widthRamps.begin(), widthRamps.end(), [] (const ValueRamp& r) { return r.isRamping(); });
    }

    /** The widths `count` samples on; the side gain is theirs from then on. */
    std::array<float, 4> advanceWidths (int count) noexcept
    {
        std::array<float, 4> widths;
        for (size_t band = 0; band < 4; ++band)
            widths[band] = widthRamps[band].skip (count);
        sideGain = sideGainOf (widths);
        return widths;
    }

    /** The next `numSamples` of a width ramp: the widths are advanced, the bands designed for
        where they arrive, and processBlock glides the bands' designs and the side gain there
        sample by sample, in straight lines, landing on them after `numSamples` (over one call
        or several: a step may go on into the next block). */
    void glideStep (std::array<Biquad, 4>& bands, float sampleRate, const std::array<float, 4>& frequencies,
                    int numSamples) noexcept
    {
        const auto fromGain = sideGain;
        const auto widths = advanceWidths (numSamples);
        const auto n = (float) numSamples;
        gliding = &bands;
        glideLeft = numSamples;
        glideGain = fromGain;
        glideGainStep = (sideGain - fromGain) / n;
        for (size_t b = 0; b < 4; ++b)
        {
            const auto& from = bandDesigns[b];
            const auto to = designSidePeak (sampleRate, frequencies[b], widths[b]);
            install (bands[b], from);
            glideTargets[b] = to;
            glideSteps[b] = { (to.b0 - from.b0) / n, (to.b1 - from.b1) / n, (to.b2 - from.b2) / n, (to.a1 - from.a1) / n,
                              (to.a2 - from.a2) / n };
        }
    }

    /** Picks the bands that change the side signal this block; flat, settled bands would
        return it unchanged, bit for bit, and are skipped. */
    void setBands (std::array<Biquad, 4>& bands) noexcept
    {
        numActive = 0;
        for (auto& band : bands)
            if (!band.passesUnchanged())
                active[(size_t) numActive++] = &band;
    }

    /** process() over a block of at most maxBlock samples (or of a glide step: no more than
        is left of it). */
    void processBlock (float* left, float* right, int numSamples) noexcept
    {
        if (gliding != nullptr)
        {
            processGliding (left, right, numSamples);
            return;
        }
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
    // The bands' designs at the widths the field stands at: where a glide starts.
    std::array<BiquadCoefficients, 4> bandDesigns{};

private:
    static float sideGainOf (const std::array<float, 4>& widths) noexcept
    {
        return (widths[0] + widths[1] + widths[2] + widths[3]) * 0.5f;
    }

    /** Every band, its design a step further each sample, and the side gain likewise; then
        the step's targets exactly. */
    void processGliding (float* left, float* right, int numSamples) noexcept
    {
        auto& bands = *gliding;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto mid = (left[i] + right[i]) * 0.5f;
            auto side = (left[i] - right[i]) * 0.5f;
            for (size_t b = 0; b < 4; ++b)
            {
                auto& c = bands[b].c;
                const auto& d = glideSteps[b];
                c = { c.b0 + d.b0, c.b1 + d.b1, c.b2 + d.b2, c.a1 + d.a1, c.a2 + d.a2 };
                side = bands[b].processSample (side);
            }
            glideGain += glideGainStep;
            side *= glideGain;
            left[i] = mid + side;
            right[i] = mid - side;
        }
        if ((glideLeft -= numSamples) > 0)
            return;
        for (size_t b = 0; b < 4; ++b)
            install (bands[b], glideTargets[b]);
        bandDesigns = glideTargets;
        gliding = nullptr;
    }

    std::array<Biquad*, 4> active{};
    int numActive = 0;
    std::array<Biquad, 4>* gliding = nullptr;
    int glideLeft = 0;
    std::array<BiquadCoefficients, 4> glideTargets{}, glideSteps{};
    float glideGain = 1.0f, glideGainStep = 0.0f;
    // At the default widths (0.5 each) until set.
    std::array<ValueRamp, 4> widthRamps{ { ValueRamp (0.5f), ValueRamp (0.5f), ValueRamp (0.5f), ValueRamp (0.5f) } };
};

/** Equal-power pan with unity at the centre, optionally swung by a sine LFO. */
struct AutoPanner
{
    /** The LFO from the start of its cycle. */
    void prepare (double) noexcept
    {
        autoPanPhase = 0.0f;
        timeline.forget();
    }
    /** Nothing: the panner holds no sound, and its LFO goes on where it is. */
    void clear() noexcept {}

    /** Takes the block's settings at once. */
    void setBlock (float sampleRate, float pan, float rate, float depth) noexcept;

    /** The same, but a new pan position is reached over `rampLength` samples from where the
        pan stands; the gains follow the moving position sample by sample. */
    void rampBlock (float sampleRate, float pan, float rate, float depth, int rampLength) noexcept;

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

    /** process() over a block of at most maxBlock samples, ramping if rampBlock started one. */
    void processBlock (float* left, float* right, int numSamples) noexcept
    {
        const auto keyed = keyedNext;
        keyedNext = false;
        if (staticPan)
        {
            if (centreRamp.isRamping())
            {
                // The moving gains as far as the ramp goes, the standing ones from where it
                // lands: the same samples however the blocks fall.
                const auto n = std::min (numSamples, centreRamp.samplesLeft());
                float centres[maxBlock];
                for (int i = 0; i < n; ++i)
                    centres[i] = centreRamp.next();
                swingAround (left, right, nullptr, centres, n, 0.0f);
                if (centreRamp.isRamping())
                    return;
                takeStandingGains();
                if (n < numSamples)
                    processBlock (left + n, right + n, numSamples - n);
                return;
            }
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
        if (beatClock)
            beatPhases (phases, numSamples);
        else if (keyed)
            timelinePhases (phases, numSamples);
        else
            for (int i = 0; i < numSamples; ++i)
                phases[i] = nextPhase();
        if (!centreRamp.isRamping())
        {
            swing (left, right, phases, numSamples, depth, centre);
            return;
        }
        float centres[maxBlock];
        for (int i = 0; i < numSamples; ++i)
            centres[i] = centreRamp.next();
        swingAround (left, right, phases, centres, numSamples, depth);
    }

    static void panGains (float position, float& gainL, float& gainR) noexcept;

    /** The swing's gains for a block of LFO phases, applied. */
    static void swing (float* left, float* right, const float* phases, int numSamples, float depth, float centre) noexcept;

    /** swing() around a centre that moves from sample to sample (phases may be null for a
        depth of 0). */
    static void swingAround (float* left, float* right, const float* phases, const float* centres, int numSamples,
                             float depth) noexcept;

    static constexpr int maxBlock = 256;

    /** REPEAT: the next processBlock() puts the LFO where the song's sample `firstKey` has
        it, each sample's phase worked out from its key, so the swing is in the same place
        on every pass and from any start. A change of rate moves the timeline's origin so
        that the phase goes on without a jump. */
    void keyTo (std::int64_t firstKey) noexcept;

    /** This block's LFO on the song's beat (its clock from the block's first sample), or none
        for AUTO RATE in hertz; on the beat, it wins over keyTo(). */
    void syncTo (const std::optional<LfoClock>& clock) noexcept
    {
        beatClock = clock;
        beatOffset = 0;
    }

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

    /** The phases of a block keyed from `nextKey`, exact per sample whatever the block. */
    void timelinePhases (float* phases, int numSamples) noexcept;
    /** The phases of the block's next samples from its beat clock, kept in (0, 1]: its phase
        at the stretch's first sample in 64-bit fractions of a cycle, stepped as the keyed
        LFO's are (a cast of a double a sample would not vectorise). */
    void beatPhases (float* phases, int numSamples) noexcept
    {
        TimelinePhase::fill (phases, numSamples, TimelinePhase::fixedPhase (beatClock->phaseAt (beatOffset)),
                             TimelinePhase::stepFor (beatClock->cyclesPerSample));
        beatOffset += numSamples;
        if (numSamples > 0)
            autoPanPhase = phases[numSamples - 1];
    }

    float centre = 0.0f;
    float depth = 0.0f;
    float increment = 0.0f;
    TimelinePhase timeline; // the keyed LFO
    std::int64_t nextKey = 0;
    bool keyedNext = false;
    std::optional<LfoClock> beatClock;
    int beatOffset = 0;
    bool swinging = false;
    bool staticPan = false;
    float staticGainL = 1.0f, staticGainR = 1.0f;
    ValueRamp centreRamp;

    void configure (float sampleRate, float pan, float rate, float depth) noexcept;
    /** The standing pan's exact gains for the centre it has reached. */
    void takeStandingGains() noexcept;
};

} // namespace korrin
