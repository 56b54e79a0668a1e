#include "TransformEngines.h"

#include "FastTrig.h"
#include "FloorDivision.h"
#include "SCurve.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{
namespace
{
float limitUnit (float v) noexcept
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); // std::clamp's answer, as selects
}

inline void ringModulate (float& left, float& right, float m, float amount) noexcept
{
    left = limitUnit (left * (1.0f - amount) + left * m * amount);
    right = limitUnit (right * (1.0f - amount) + right * m * amount);
}

/** The ring modulation of a block whose carrier phases are known: no recursion left, so
    the loop vectorises. */
KORRIN_VECTOR_CLONES void ringModulateBlock (float* left, float* right, const float* phases, int numSamples,
                                             float amount) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        ringModulate (left[i], right[i], fasttrig::sinCyclesBranchless (phases[i]), amount);
}
} // namespace

void CrushEngine::setBlock (const EngineSetup& setup) noexcept
{
    const auto amount = setup.amount;
    if (!setup.mayRun || (amount == tableAmount && tableCentre >= 0))
        return;
    tableAmount = amount;
    steps = std::pow (2.0f, std::max (1.0f, 1.0f + 4.0f * (1.0f - amount)));
    drive = 1.0f + 5.0f * amount;
    level = 0.5f / std::sqrt (1.0f + 5.0f * amount);

    // The quantiser gives whole step counts k; table them for inputs within the reach.
    tableCentre = std::min ((int) std::ceil (steps * (float) tableReach), ((int) table.size() - 1) / 2);
    // The shape is odd: half the table, mirrored (a swept intensity builds it often).
    for (int k = 0; k <= tableCentre; ++k)
    {
        const auto y = shape ((float) k / steps);
        table[(size_t) (tableCentre + k)] = y;
        table[(size_t) (tableCentre - k)] = -y;
    }
}

float CrushEngine::crush (float x) const noexcept
{
    return shapeQuantised (fasttrig::roundHalfAway (x * steps));
}

float CrushEngine::shapeQuantised (float k) const noexcept
{
    if (std::abs (k) <= (float) tableCentre)
        return table[(size_t) ((int) k + tableCentre)];
    return shape (k / steps);
}

KORRIN_VECTOR_CLONES void CrushEngine::quantiseBlock (const float* x, float* k, int numSamples, float steps) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        k[i] = fasttrig::roundHalfAway (x[i] * steps);
}

void CrushEngine::process (float& left, float& right, EngineContext&) const noexcept
{
    left = crush (left);
    right = crush (right);
}

void ModulatorEngine::setBlock (const EngineSetup& setup) noexcept
{
    increment = (200.0f * setup.rate + 20.0f) / setup.sampleRate;
    amount = setup.amount;
}

void ModulatorEngine::process (float& left, float& right, EngineContext&) noexcept
{
    ringModulate (left, right, fasttrig::sinCycles (nextPhase()), amount);
}

void GaterEngine::setRamp (float samples, float cyclePhasePerSample) noexcept
{
    rampPhase = std::min (samples * cyclePhasePerSample, 0.125f);
    inverseRampPhase = rampPhase > 0.0f ? 1.0f / rampPhase : 0.0f;
}

void GaterEngine::setBlock (const EngineSetup& setup) noexcept
{
    closedGain = 1.0f - setup.amount;
    rampSamples = (float) setup.fadeLength;
    if (hitCycle > 0)
    {
        setRamp (rampSamples, (float) inverseSpacing); // the hit's own cycle stands
        return;
    }
    const auto gridSpacing = setup.gridSpacing;
    increment = (5.0f * setup.rate + 1.0f) / setup.sampleRate;
    inverseSpacing = gridSpacing > 0.0 ? 1.0 / gridSpacing : 0.0;
    setRamp (rampSamples, gridSpacing > 0.0 ? (float) inverseSpacing : increment);
}

void GaterEngine::startHit (const EngineSetup& setup, HitShape shape, const HistoryRing&) noexcept
{
    hitShape = shape;
    hitCycle = hitShape.sliceAt (0);
    inverseSpacing = 1.0 / (double) hitCycle;
    sinceLine = 0;
    hitTime = 0;
    setBlock (setup);
}

void GaterEngine::nextHitCycle() noexcept
{
    // Each cycle takes the repeat where it starts, so that every cycle is whole.
    sinceLine = 0;
    hitCycle = hitShape.sliceAt (hitTime);
    inverseSpacing = 1.0 / (double) hitCycle;
    setRamp (rampSamples, (float) inverseSpacing);
}

float GaterEngine::smoothGain() const noexcept
{
    // Opens over [0, ramp) and closes over [0.5, 0.5 + ramp): the open half starts where it
    // always has.
    if (gatePhase < 0.5f)
        return closedGain + (1.0f - closedGain) * sCurve (gatePhase * inverseRampPhase);
    return 1.0f - (1.0f - closedGain) * sCurve ((gatePhase - 0.5f) * inverseRampPhase);
}

void GaterEngine::process (float& left, float& right, EngineContext&) noexcept
{
    if (inverseSpacing > 0.0)
    {
        // Counted from the line, not summed: a float sum would drift a sample or two a bar.
        // Counted from the line (or a hit's cycle), each exactly its length.
        gatePhase = (float) (sinceLine++ * inverseSpacing);
        if (hitCycle > 0 && sinceLine == hitCycle)
            nextHitCycle();
        hitTime += hitCycle > 0 ? 1 : 0;
    }
    else
    {
        gatePhase += increment;
        if (gatePhase > 1.0f)
            gatePhase -= 1.0f;
    }

    const auto g = rampPhase > 0.0f ? smoothGain() : (gatePhase < 0.5f ? 1.0f : closedGain);
    left *= g;
    right *= g;
}

void ScatterEngine::setBlock (const EngineSetup& setup) noexcept
{
    const auto amount = setup.amount, rate = setup.rate;
    const auto timeScale = setup.timeScale;
    interval = (int) (20.0f / std::max (rate, 0.1f));
    if (interval < 2)
        interval = 1;
    flipProbability = 0.15f * amount * rate;
    if (timeScale > 1.0)
    {
        interval = std::max (1, (int) std::lround (interval * timeScale));
        // A chance of 1 or more flips every sample at 48 kHz.
        flipProbability = (float) (std::min (flipProbability, 1.0f) / timeScale);
    }
    untilBoost = interval - (int) (scatterCounter % interval);
    boost = 5.0f * amount;
}

namespace
{
/** x with its sign bit XORed by the top bit of `mask`: -x when it is set, x otherwise. */
inline float withSignToggled (float x, std::uint32_t mask) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits ^= mask;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace

/** One sample of SCATTER with its state passed in, so that a block loop keeps it in
    registers instead of in the engine, which the samples might alias. */
struct ScatterStep
{
    int untilBoost;
    const int interval;
    const float boost, flipProbability;

    void operator() (float& left, float& right, RandomStream& random) noexcept
    {
        if (--untilBoost == 0)
        {
            untilBoost = interval;
            const auto gain = 1.0f + boost * random.nextFloat();
            left = limitUnit (left * gain);
            right = limitUnit (right * gain);
        }

        // A flip is a coin toss near even odds: the sign bit is toggled by arithmetic, so the
        // compiler cannot turn it into a branch the processor would mispredict half the time.
        const auto flip = (std::uint32_t) - (std::int32_t) (flipProbability > random.nextFloat()) & 0x80000000u;
        left = withSignToggled (left, flip);
        right = withSignToggled (right, flip);
    }
};

/** SCATTER's sample with REPEAT: both draws from one hash of the sample's key (the flip from
    its top 24 bits, the gain from the 24 below), the bursts on keys that are multiples of
    the interval, so the same samples of the song get the same bursts and flips. */
struct KeyedScatterStep
{
    const KeyedDraws& draws;
    int untilBoost;
    const int interval;
    const float boost, flipProbability;

    void operator() (float& left, float& right, std::int64_t key) noexcept
    {
        const auto h = draws.bits (DrawStream::scatter, key);
        if (--untilBoost == 0)
        {
            untilBoost = interval;
            const auto gain = 1.0f + boost * KeyedDraws::unitFloat ((h >> 16) & 0xffffffu);
            left = limitUnit (left * gain);
            right = limitUnit (right * gain);
        }
        const auto flip = (std::uint32_t) - (std::int32_t) (flipProbability > KeyedDraws::unitFloat (h >> 40)) & 0x80000000u;
        left = withSignToggled (left, flip);
        right = withSignToggled (right, flip);
    }
};

int ScatterEngine::keyedUntilBoost (std::int64_t key) const noexcept
{
    return interval - (int) floorMod (key - 1, interval); // a burst where the key is a multiple
}

void ScatterEngine::process (float& left, float& right, EngineContext& context) noexcept
{
    ++scatterCounter;
    if (context.keyed != nullptr)
    {
        const auto key = context.thisKey();
        KeyedScatterStep step{ *context.keyed, keyedUntilBoost (key), interval, boost, flipProbability };
        step (left, right, key);
        return;
    }
    ScatterStep step{ untilBoost, interval, boost, flipProbability };
    step (left, right, context.random);
    untilBoost = step.untilBoost;
}

// process() over a block: in this file, so that the per-sample step inlines into the loop.
void CrushEngine::processBlock (float* left, float* right, int numSamples, EngineContext&) const noexcept
{
    // crush() in two passes: the rounding vectorises, the table lookups follow.
    constexpr int maxChunk = 256;
    float kL[maxChunk], kR[maxChunk];
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const auto count = std::min (maxChunk, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;
        quantiseBlock (l, kL, count, steps);
        quantiseBlock (r, kR, count, steps);
        for (int i = 0; i < count; ++i)
        {
            l[i] = shapeQuantised (kL[i]);
            r[i] = shapeQuantised (kR[i]);
        }
    }
}

void ModulatorEngine::processBlock (float* left, float* right, int numSamples, EngineContext&) noexcept
{
    constexpr int maxChunk = 256;
    float phases[maxChunk];
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const auto count = std::min (maxChunk, numSamples - start);
        for (int i = 0; i < count; ++i)
            phases[i] = nextPhase();
        ringModulateBlock (left + start, right + start, phases, count, amount);
    }
}

void GaterEngine::processBlock (float* left, float* right, int numSamples, EngineContext& context) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        process (left[i], right[i], context);
}

void ScatterEngine::processBlock (float* left, float* right, int numSamples, EngineContext& context) noexcept
{
    if (context.keyed != nullptr)
    {
        // The block's samples are in the history already: the first is numSamples back.
        const auto first = context.thisKey() - numSamples + 1;
        KeyedScatterStep step{ *context.keyed, keyedUntilBoost (first), interval, boost, flipProbability };
        for (int i = 0; i < numSamples; ++i)
            step (left[i], right[i], first + i);
        scatterCounter += numSamples;
        return;
    }
    auto& random = context.random;
    auto local = random; // the seed stays in a register through the loop
    ScatterStep step{ untilBoost, interval, boost, flipProbability };
    for (int i = 0; i < numSamples; ++i)
        step (left[i], right[i], local);
    random = local;
    untilBoost = step.untilBoost;
    scatterCounter += numSamples;
}

} // namespace korrin
