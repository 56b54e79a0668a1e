#include "MetaFilter.h"

#include "FastTrig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korrin
{

float prewarpedGain (float frequency, float sr) noexcept
{
    // tan x = sin x / cos x with x = 2h, h at most pi / 4 below half the rate.
    const auto h = 0.5f * juce::MathConstants<float>::pi * frequency / sr;
    float s, c;
    fasttrig::sinCosQuarter (h, s, c);
    return 2.0f * s * c / ((c - s) * (c + s));
}

float exp2Fast (float x) noexcept
{
    x = std::clamp (x, -60.0f, 60.0f);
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
    return std::isfinite (rate) ? std::clamp ((int) std::lround (rate / 1500.0), 8, 32) : 32;
}

void MetaFilter::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    updateInterval = updateIntervalFor (rate);
    glideSteps = std::max (1, (int) std::lround (0.02 * rate / updateInterval));
    filterLfoPhase = 0.0f;
    untilUpdate = 0;
    controlsSet = false;
    running = false;
    clear();
}

void MetaFilter::clear() noexcept
{
    stateL = stateR = {};
}

void MetaFilter::setBlock (const MetaFilterSettings& s, bool filterOn, bool snap) noexcept
{
    const auto finiteOr = [] (float v, float otherwise) { return std::isfinite (v) ? v : otherwise; };
    target = s;
    target.cutoff = std::clamp (finiteOr (s.cutoff, 1000.0f), 20.0f, 20000.0f);
    target.resonance = std::clamp (finiteOr (s.resonance, 0.707f), 0.1f, 20.0f);
    target.lfoRate = std::clamp (finiteOr (s.lfoRate, 0.0f), 0.0f, 1000.0f);
    target.lfoDepth = finiteOr (s.lfoDepth, 0.0f);
    target.envelopeAmount = finiteOr (s.envelopeAmount, 0.0f);
    on = filterOn;

    const auto mode = metaFilterModeFor (s.mode);
    const auto weights =
        std::array<float, 3>{ mode == MetaFilterMode::lowPass ? 1.0f : 0.0f, mode == MetaFilterMode::bandPass ? 1.0f : 0.0f,
                              mode == MetaFilterMode::highPass ? 1.0f : 0.0f };
    const auto length = snap || !controlsSet ? 0 : glideSteps;
    cutoff.setTarget (target.cutoff, length);
    resonance.setTarget (target.resonance, length);
    lowWeight.setTarget (weights[0], length);
    bandWeight.setTarget (weights[1], length);
    highWeight.setTarget (weights[2], length);
    wet.setTarget (on ? 1.0f : 0.0f, length);
    if (length == 0)
        snapMix = true;
    else if (on && !running)
        snapMix = false; // a snap asked for while off is long done: the glide starts from the dry signal
    controlsSet = true;
    running = running || on;
}

SvfMix MetaFilter::mixFor (float damping, float w) const noexcept
{
    const auto low = lowWeight.current, band = bandWeight.current, high = highWeight.current;
    return { 1.0f - w + w * high, 0.5f * w * damping * (band - high), 0.5f * w * (low - high) };
}

void MetaFilter::update (float envelope) noexcept
{
    filterLfoPhase += (float) updateInterval * target.lfoRate / sampleRate;
    while (filterLfoPhase > 1.0f)
        filterLfoPhase -= 1.0f;
    if (!running)
        return;

    mix = mixTarget; // the last stretch's straight line lands here exactly
    const auto controlsMove = snapMix || cutoff.isRamping() || resonance.isRamping() || lowWeight.isRamping() ||
                              bandWeight.isRamping() || highWeight.isRamping() || wet.isRamping();
    if (controlsMove)
    {
        cutoff.next();
        k = 1.0f / resonance.next();
        lowWeight.next();
        bandWeight.next();
        highWeight.next();
        mixTarget = mixFor (k, wet.next());
    }
    if (!on && !wet.isRamping() && wet.current == 0.0f && mix.x == 1.0f && mix.band == 0.0f && mix.low == 0.0f)
    {
        // Faded out: the input passes, and the filter starts from silence next time.
        running = false;
        clear();
        mixStep = {};
        designedFrequency = -1.0f;
        return;
    }

    auto frequency = cutoff.current;
    if (target.lfoDepth != 0.0f)
        frequency *= 1.0f + target.lfoDepth * fasttrig::sinCyclesBranchless (filterLfoPhase);
    if (const auto octaves = 4.0f * target.envelopeAmount * envelope; octaves != 0.0f)
        frequency *= exp2Fast (octaves);
    frequency = frequency >= 20.0f ? limitDesignFrequency (frequency, sampleRate) : 20.0f; // NaN too
    // At most half an octave a grid point: a resonance whose frequency leaps by octaves
    // while it rings gains energy (a low rate, an LFO through zero, a cutoff thrown across
    // the range).
    if (designedFrequency > 0.0f)
        frequency = std::clamp (frequency, designedFrequency * (1.0f / 1.4142135f), designedFrequency * 1.4142135f);
    if (controlsMove || frequency != designedFrequency)
    {
        coefficients = SvfCoefficients::make (prewarpedGain (frequency, sampleRate), k);
        designedFrequency = frequency;
    }

    if (snapMix)
        mix = mixTarget;
    snapMix = false;
    const auto n = (float) updateInterval;
    mixStep = { (mixTarget.x - mix.x) / n, (mixTarget.band - mix.band) / n, (mixTarget.low - mix.low) / n };
}

void MetaFilter::process (float* left, float* right, int numSamples, const float* envelope, float heldEnvelope) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        if (untilUpdate == 0)
        {
            update (envelope != nullptr ? envelope[done] : heldEnvelope);
            untilUpdate = updateInterval;
        }
        const auto length = std::min (untilUpdate, numSamples - done);
        if (running)
        {
            // A settled low-pass (the usual case) needs only the low-pass state: the other
            // terms are zero times something, which changes no sample.
            const auto lowOnly =
                mix.x == 0.0f && mix.band == 0.0f && mixStep.x == 0.0f && mixStep.band == 0.0f && mixStep.low == 0.0f;
            if (lowOnly)
                filterStretch<true> (left + done, right + done, length);
            else
                filterStretch<false> (left + done, right + done, length);
        }
        untilUpdate -= length;
        done += length;
    }
}

template <bool lowOnly> void MetaFilter::filterStretch (float* left, float* right, int numSamples) noexcept
{
    const auto c = coefficients;
    const auto d = mixStep;
    auto m = mix;
    auto l = stateL, r = stateR;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto xl = left[i], xr = right[i];
        const auto dl = xl - l.ic2, dr = xr - r.ic2;
        const SvfState nl{ c.keep * l.ic1 + c.band * dl, (l.ic2 + c.band * l.ic1) + c.low * dl };
        const SvfState nr{ c.keep * r.ic1 + c.band * dr, (r.ic2 + c.band * r.ic1) + c.low * dr };
        if constexpr (lowOnly)
        {
            left[i] = m.low * (l.ic2 + nl.ic2);
            right[i] = m.low * (r.ic2 + nr.ic2);
        }
        else
        {
            m = { m.x + d.x, m.band + d.band, m.low + d.low };
            left[i] = m.x * xl + m.band * (l.ic1 + nl.ic1) + m.low * (l.ic2 + nl.ic2);
            right[i] = m.x * xr + m.band * (r.ic1 + nr.ic1) + m.low * (r.ic2 + nr.ic2);
        }
        l = nl;
        r = nr;
    }
    mix = m;
    stateL = l;
    stateR = r;
}

BiquadCoefficients MetaFilter::targetDesign() const noexcept
{
    return designMetaFilter (sampleRate, target.cutoff, target.resonance, metaFilterModeFor (target.mode));
}

} // namespace korrin
