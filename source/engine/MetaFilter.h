#pragma once

#include "BeatLfo.h"
#include "TimelinePhase.h"
#include "FilterDesign.h"
#include "StateVariableFilter.h"
#include "ValueRamp.h"

#include <cstdint>
#include <optional>

namespace korrin
{

/** The meta filter's controls, as the parameters give them. */
struct MetaFilterSettings
{
    float cutoff = 1000.0f, resonance = 0.707f, lfoRate = 0.5f, lfoDepth = 0.0f, mode = 0.0f, envelopeAmount = 0.0f;
};

/** tan (pi f / sr) from the half-angle sine and cosine (polynomials, no library call), for
    f up to just under half the rate. */
float prewarpedGain (float frequency, float sampleRate) noexcept;

/** 2^x for |x| <= 60 from a polynomial and an exact power of two: the same value on every
    platform's C library. */
float exp2Fast (float x) noexcept;

/** The meta filter's six control glides, stepped once a grid point: the cutoff and the
    resonance by equal ratios, the three mode weights and the wet share in straight lines. */
struct MetaFilterGlides
{
    /** Heads for the controls over `length` grid points (at once for 0). */
    void setTargets (float cutoffHz, float q, MetaFilterMode mode, bool on, int length) noexcept;
    bool isMoving() const noexcept;
    /** Every glide one grid point on. */
    void step() noexcept;

    ValueRamp cutoff{ 1000.0f, ValueRamp::Shape::multiplicative }, resonance{ 0.707f, ValueRamp::Shape::multiplicative };
    ValueRamp lowWeight{ 1.0f }, bandWeight{ 0.0f }, highWeight{ 0.0f }, wet{ 0.0f };
};

/** The multimode meta filter: the modulation that drives a state-variable filter.

    The cutoff is worked out on a fixed grid of samples counted from preparation, every
    `updateIntervalFor` samples, from the LFO stepped by that much and the envelope at that
    sample, so the output is the same whatever the host's block size. Control changes glide
    over 20 ms (cutoff and resonance by equal ratios, a mode change and switching the filter
    on or off as a crossfade of the outputs); the output mix moves in straight lines between
    grid points. Switched off, only the LFO runs, and the filter starts from silence when it
    comes back. */
class MetaFilter
{
public:
    /** Samples between grid points: 32 (two thirds of a millisecond at 48 kHz), fewer at
        low rates, where 32 samples are long enough for a cutoff gliding over the whole range
        to move by octaves at a time and set the resonance ringing. */
    static int updateIntervalFor (double sampleRate) noexcept;

    void prepare (double sampleRate) noexcept;

    /** Silent states; the controls stay where they are. */
    void clear() noexcept { filter.clear(); }

    /** The block's controls. `snap` takes them at once (after preparation or a restore). */
    void setBlock (const MetaFilterSettings& settings, bool on, bool snap) noexcept;

    /** Both channels of a stretch of samples in place. `envelope` holds the envelope after
        each sample, or is null when it holds still at `heldEnvelope`. */
    void process (float* left, float* right, int numSamples, const float* envelope, float heldEnvelope) noexcept;

    /** This block's clocks. `beat`: the LFO on the song's beat (its clock from the block's
        first sample), or none for the LFO in hertz. `timelineKey`: the block's first sample
        on the song's timeline, or none; with it the grid of cutoff updates falls on the
        timeline's multiples of the interval, and with `keyed` (REPEAT) the LFO in hertz takes
        its phase from the timeline, the same on every pass and from any start. */
    void setClocks (const std::optional<LfoClock>& beat, std::optional<std::int64_t> timelineKey, bool keyed) noexcept;

    /** The static design the controls stand at, as a bilinear biquad. */
    BiquadCoefficients targetDesign() const noexcept;

    float filterLfoPhase = 0.0f;

private:
    /** A grid point: the LFO steps, the glides step, and the filter gets its coefficients
        and the mix it heads for by the next grid point. */
    void update (float envelope, int offset) noexcept;
    /** The cutoff at this grid point: the glide's, moved by the LFO and the envelope. */
    float modulatedCutoff (float envelope) const noexcept;
    SvfMix mixFor (float k, float wetShare) const noexcept;

    float sampleRate = 48000.0f;
    MetaFilterSettings target;
    bool on = false, running = false, controlsSet = false;
    int updateInterval = 32;
    int untilUpdate = 0; // samples until the next grid point
    int glideSteps = 30; // grid points in 20 ms
    MetaFilterGlides glides;
    float k = 1.0f / 0.707f;         // 1 / Q where the resonance stands
    float designedFrequency = -1.0f; // the cutoff the filter's coefficients were made for
    bool snapMix = true;             // the next grid point takes its mix at once
    StateVariableFilter filter;
    std::optional<LfoClock> lfoClock;      // the block's, while the LFO is on the beat
    std::optional<std::int64_t> keyedFrom; // the block's first key, while the LFO in hertz is keyed
    TimelinePhase timeline;
    int blockOffset = 0; // samples of the block processed
};

} // namespace korrin
