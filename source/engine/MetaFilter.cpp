/*
 * Runs a state-variable filter over stereo blocks, its settings gliding and its coefficients
 * redesigned only at grid points `updateInterval` samples apart. prepare() comes first. For each
 * block setBlock() stores the bounded targets, setClocks() then picks the LFO's clock using the
 * rate just stored, and process() cuts the block at the grid points, calling update() at each. The
 * filter's state, the glides and the countdown to the next grid point carry over from block to
 * block.
 */
#include "MetaFilter.h"

#include "FastTrig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace korrin
{

float prewarpedGain (float frequency, float sr) noexcept
{
    // tan x = sin x / cos x with x = 2h, h at most pi / 4 below half the rate.
    const auto h = 0.5f * juce::MathConstants<float>::pi * frequency / sr;
    float s, c;
    fasttrig::sinCosQuarter (h, s, c);
    // The double-angle formulas, with cos² - sin² factored to keep its precision as it nears zero
    // towards half the rate. At a quarter of the rate h is pi / 8 and the gain 1.
    return 2.0f * s * c / ((c - s) * (c + s));
}

float exp2Fast (float x) noexcept
{
    x = x > -60.0f ? (x < 60.0f ? x : 60.0f) : -60.0f; // NaN too, which std::clamp would keep
    // For x = 2.7, whole is 3 and t is -0.208, so p is about 0.812 and the result 0.812 * 8, about
    // 6.5.
    const auto whole = fasttrig::roundEven (x);
    const auto t = (x - whole) * 0.6931471805599453f; // |t| <= ln 2 / 2
    const auto p =
        1.0f + t * (1.0f + t * (0.5f + t * (1.0f / 6.0f + t * (1.0f / 24.0f + t * (1.0f / 120.0f + t * (1.0f / 720.0f))))));
    // Times 2^whole, |whole| <= 60: built as a float's exponent bits, exact.
    const auto bits = (std::uint32_t) ((int) whole + 127) << 23;
    float power;
    std::memcpy (&power, &bits, sizeof power);
    return p * power;
}

int MetaFilter::updateIntervalFor (double rate) noexcept
{
    // About 1500 updates a second from 12 to 48 kHz: 44.1 kHz gives 29 samples, while 96 kHz is
    // held to 32.
    return std::isfinite (rate) ? std::clamp ((int) std::lround (rate / 1500.0), 8, 32) : 32;
}

void MetaFilter::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    updateInterval = updateIntervalFor (rate);
    // Counted in grid points, since glides step once per update: 20 ms at 48 kHz is 960 samples,
    // or 30 steps of 32.
    glideSteps = std::max (1, (int) std::lround (0.02 * rate / updateInterval));
    filterLfoPhase = 0.0f;
    timeline.forget();
    untilUpdate = 0;
    controlsSet = false;
    running = false;
    clear();
}

void MetaFilterGlides::setTargets (float cutoffHz, float q, MetaFilterMode mode, bool on, int length) noexcept
{
    cutoff.setTarget (cutoffHz, length);
    resonance.setTarget (q, length);
    // One weight heads for 1 and the others for 0, so a change of mode crossfades the responses of
    // one filter that keeps running.
    lowWeight.setTarget (mode == MetaFilterMode::lowPass ? 1.0f : 0.0f, length);
    bandWeight.setTarget (mode == MetaFilterMode::bandPass ? 1.0f : 0.0f, length);
    highWeight.setTarget (mode == MetaFilterMode::highPass ? 1.0f : 0.0f, length);
    wet.setTarget (on ? 1.0f : 0.0f, length);
}

bool MetaFilterGlides::isMoving() const noexcept
{
    return cutoff.isRamping() || resonance.isRamping() || lowWeight.isRamping() || bandWeight.isRamping() ||
           highWeight.isRamping() || wet.isRamping();
}

void MetaFilterGlides::step() noexcept
{
    for (auto* glide : { &cutoff, &resonance, &lowWeight, &bandWeight, &highWeight, &wet })
        glide->next();
}

void MetaFilter::setBlock (const MetaFilterSettings& s, bool filterOn, bool snap) noexcept
{
    const auto finiteOr = [] (float v, float otherwise) { return std::isfinite (v) ? v : otherwise; };
    target = s;
    target.cutoff = std::clamp (finiteOr (s.cutoff, 1000.0f), 20.0f, 20000.0f);
    target.resonance = std::clamp (finiteOr (s.resonance, 0.707f), 0.1f, 20.0f);
    target.lfoRate = std::clamp (finiteOr (s.lfoRate, 0.0f), 0.0f, 1000.0f);
    target.lfoDepth = finiteOr (s.lfoDepth, 0.0f);
    // Its control's range: any larger, four octaves of it times a silent envelope is inf × 0.
    target.envelopeAmount = std::clamp (finiteOr (s.envelopeAmount, 0.0f), 0.0f, 1.0f);
    on = filterOn;

    // The first block after prepare() has no earlier settings to glide from, so it snaps too.
    const auto length = snap || !controlsSet ? 0 : glideSteps;
    glides.setTargets (target.cutoff, target.resonance, metaFilterModeFor (s.mode), on, length);
    if (length == 0)
        snapMix = true;
    else if (on && !running)
        snapMix = false; // a snap asked for while off is long done: the glide starts from the dry signal
    controlsSet = true;
    // Switching off does not stop the filter here: update() clears this once the fade to dry is
    // complete.
    running = running || on;
}

SvfMix MetaFilter::mixFor (float damping, float w) const noexcept
{
    const auto low = glides.lowWeight.current, band = glides.bandWeight.current, high = glides.highWeight.current;
    // High pass is the input less the damped band and the low, so its weight adds to the input's
    // share and comes off the other two. Full low pass gives (0, 0, 0.5); w = 0 gives (1, 0, 0) in
    // every mode, the dry mix update() waits for before stopping.
    return { 1.0f - w + w * high, 0.5f * w * damping * (band - high), 0.5f * w * (low - high) };
}

void MetaFilter::setClocks (const std::optional<LfoClock>& beat, std::optional<std::int64_t> timelineKey, bool keyed) noexcept
{
    lfoClock = beat;
    blockOffset = 0;
    // A beat clock takes precedence over the timeline; with neither, update() accumulates the
    // phase itself.
    keyedFrom = keyed && !beat ? timelineKey : std::nullopt;
    if (keyedFrom)
        timeline.setRate ((double) target.lfoRate / (double) sampleRate, *keyedFrom);
    if (timelineKey)
    {
        // The second modulo folds a negative key back into range: with an interval of 32, key -5
        // gives 27, so the next update is 5 samples on, at key 0. This ties the grid to the
        // timeline, not to where blocks start.
        const auto into = (int) (((*timelineKey % updateInterval) + updateInterval) % updateInterval);
        untilUpdate = into == 0 ? 0 : updateInterval - into;
    }
}

void MetaFilter::update (float envelope, int offset) noexcept
{
    if (lfoClock)
        filterLfoPhase = (float) lfoClock->phaseAt (offset);
    else if (keyedFrom)
        filterLfoPhase = TimelinePhase::unit (timeline.at (*keyedFrom + offset));
    else
    {
        filterLfoPhase += (float) updateInterval * target.lfoRate / sampleRate;
        while (filterLfoPhase > 1.0f)
            filterLfoPhase -= 1.0f;
    }
    // Comes after the phase so that a free-running LFO keeps moving while the filter is off.
    if (!running)
        return;

    filter.landMix(); // the last stretch's straight line lands here exactly
    auto mixTarget = filter.targetMix();
    const auto controlsMove = snapMix || glides.isMoving();
    if (controlsMove)
    {
        glides.step();
        k = 1.0f / glides.resonance.current;
        mixTarget = mixFor (k, glides.wet.current);
    }
    if (const auto& mix = filter.currentMix();
        !on && !glides.wet.isRamping() && glides.wet.current == 0.0f && mix.x == 1.0f && mix.band == 0.0f && mix.low == 0.0f)
    {
        // Faded out: the input passes, and the filter starts from silence next time.
        running = false;
        filter.clear();
        filter.holdMix (mixTarget);
        // Marks that no design stands: the next start computes fresh coefficients and is exempt
        // from modulatedCutoff()'s half-octave limit.
        designedFrequency = -1.0f;
        return;
    }

    const auto frequency = modulatedCutoff (envelope);
    if (controlsMove || frequency != designedFrequency)
    {
        filter.setCoefficients (SvfCoefficients::make (prewarpedGain (frequency, sampleRate), k));
        designedFrequency = frequency;
    }
    filter.glideMixTo (mixTarget, updateInterval, snapMix);
    snapMix = false;
}

float MetaFilter::modulatedCutoff (float envelope) const noexcept
{
    auto frequency = glides.cutoff.current;
    if (target.lfoDepth != 0.0f)
        frequency *= 1.0f + target.lfoDepth * fasttrig::sinCyclesBranchless (filterLfoPhase);
    // Full amount and an envelope of 0.5 make two octaves, four times the cutoff.
    if (const auto octaves = 4.0f * target.envelopeAmount * envelope; octaves != 0.0f)
        frequency *= exp2Fast (octaves);
    frequency = frequency >= 20.0f ? limitDesignFrequency (frequency, sampleRate) : 20.0f; // NaN too
    // At most half an octave a grid point: a resonance whose frequency leaps by octaves
    // while it rings gains energy (a low rate, an LFO through zero, a cutoff thrown across
    // the range).
    if (designedFrequency > 0.0f)
        frequency = std::clamp (frequency, designedFrequency * (1.0f / 1.4142135f), designedFrequency * 1.4142135f);
    return frequency;
}

void MetaFilter::process (float* left, float* right, int numSamples, const float* envelope, float heldEnvelope) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        if (untilUpdate == 0)
        {
            update (envelope != nullptr ? envelope[done] : heldEnvelope, blockOffset + done);
            untilUpdate = updateInterval;
        }
        // With 10 samples left to the grid point and an interval of 32, a 64-sample block runs as
        // 10, 32 and 22, leaving 10 for the next call.
        const auto length = std::min (untilUpdate, numSamples - done);
        if (running)
            filter.process (left + done, right + done, length);
        untilUpdate -= length;
        done += length;
    }
    blockOffset += numSamples;
}

BiquadCoefficients MetaFilter::targetDesign() const noexcept
{
    // Built from the bounded targets alone, so glides, LFO, envelope and the on switch do not show
    // in it.
    return designMetaFilter (sampleRate, target.cutoff, target.resonance, metaFilterModeFor (target.mode));
}

} // namespace korrin
