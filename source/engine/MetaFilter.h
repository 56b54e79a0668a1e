#pragma once

#include "FilterDesign.h"
#include "ValueRamp.h"

#include <array>

namespace korrin
{

/** The meta filter's controls, as the parameters give them. */
struct MetaFilterSettings
{
    float cutoff = 1000.0f, resonance = 0.707f, lfoRate = 0.5f, lfoDepth = 0.0f, mode = 0.0f, envelopeAmount = 0.0f;
};

/** One channel of a state-variable filter in trapezoidal (topology-preserving) form, its two
    integrator states. With g = tan (pi f / sr) and k = 1 / Q the low-pass output is the
    bilinear low-pass of designMetaFilter, the band-pass output times k its band-pass, and
    x - k band - low its high-pass. Unlike a direct-form biquad's, these states are the
    integrators' own, so they stay meaningful when the coefficients move, even by octaves
    from one update to the next. */
struct SvfState
{
    float ic1 = 0.0f, ic2 = 0.0f;
};

/** The update ic1' = 2 v1 - ic1, ic2' = 2 v2 - ic2 written in fewer steps than the
    textbook's (the filter's cost is the length of its recursion), and with the low state's
    as an increment, since a coefficient of 1 minus something tiny would lose low cutoffs to
    rounding:
      ic1' = keep ic1 + band (x - ic2),   ic2' = ic2 + band ic1 + low (x - ic2),
    with a1 = 1 / (1 + g (g + k)): keep = 1 - 2 g (g + k) a1, band = 2 g a1, low = 2 g^2 a1. */
struct SvfCoefficients
{
    float keep = 1.0f, band = 0.0f, low = 0.0f;

    static SvfCoefficients make (float g, float k) noexcept
    {
        const auto a1 = 1.0f / (1.0f + g * (g + k));
        return { 1.0f - 2.0f * g * (g + k) * a1, 2.0f * g * a1, 2.0f * g * g * a1 };
    }
};

/** The output as a mix of the input and the two states before and after the sample
    (v1 = (ic1 + ic1') / 2 is the band-pass, v2 = (ic2 + ic2') / 2 the low-pass), each
    weight halved: low-pass (0, 0, 1/2), band-pass (0, k/2, 0), high-pass (1, -k/2, -1/2).
    A mix of mixes is a crossfade. */
struct SvfMix
{
    float x = 0.0f, band = 0.0f, low = 0.5f;
};

/** tan (pi f / sr) from the half-angle sine and cosine (polynomials, no library call), for
    f up to just under half the rate. */
float prewarpedGain (float frequency, float sampleRate) noexcept;

/** 2^x for |x| <= 60 from a polynomial and an exact power of two: the same value on every
    platform's C library. */
float exp2Fast (float x) noexcept;

/** The multimode meta filter with its LFO and envelope modulation.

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
    void clear() noexcept;

    /** The block's controls. `snap` takes them at once (after preparation or a restore). */
    void setBlock (const MetaFilterSettings& settings, bool on, bool snap) noexcept;

    /** Both channels of a stretch of samples in place. `envelope` holds the envelope after
        each sample, or is null when it holds still at `heldEnvelope`. */
    void process (float* left, float* right, int numSamples, const float* envelope, float heldEnvelope) noexcept;

    /** The static design the controls stand at, as a bilinear biquad. */
    BiquadCoefficients targetDesign() const noexcept;

    float filterLfoPhase = 0.0f;

private:
    void update (float envelope) noexcept;
    template <bool lowOnly> void filterStretch (float* left, float* right, int numSamples) noexcept;
    SvfMix mixFor (float k, float wetShare) const noexcept;

    float sampleRate = 48000.0f;
    MetaFilterSettings target;
    bool on = false, running = false, controlsSet = false;
    int updateInterval = 32;
    int untilUpdate = 0; // samples until the next grid point
    int glideSteps = 30; // grid points in 20 ms

    ValueRamp cutoff{ 1000.0f, ValueRamp::Shape::multiplicative }, resonance{ 0.707f, ValueRamp::Shape::multiplicative };
    ValueRamp lowWeight{ 1.0f }, bandWeight{ 0.0f }, highWeight{ 0.0f }, wet{ 0.0f };

    SvfCoefficients coefficients;
    float k = 1.0f / 0.707f;         // 1 / Q where the resonance stands
    float designedFrequency = -1.0f; // the cutoff `coefficients` were made for
    SvfState stateL, stateR;
    // The output mix now, where it lands at the next grid point and its step per sample;
    // the input alone while the filter is off.
    SvfMix mix{ 1.0f, 0.0f, 0.0f }, mixTarget{ 1.0f, 0.0f, 0.0f }, mixStep{ 0.0f, 0.0f, 0.0f };
    bool snapMix = true;
};

} // namespace korrin
