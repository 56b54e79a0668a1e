#include "GrainDelay.h"

#include <algorithm>
#include <cstring>

namespace korrin
{
namespace
{
constexpr int mask = GrainDelay::lineSize - 1;
}

GrainDelay::GrainDelay() noexcept
{
    window.build (grainLength);
}

int GrainDelay::grainLengthFor (double rate) noexcept
{
    return std::clamp ((int) (0.06 * rate), 256, maxGrainLength);
}

void GrainDelay::prepare (double rate) noexcept
{
    sampleRate = rate;
    grainLength = grainLengthFor (rate);
    window.build (grainLength);
    clear();
}

void GrainDelay::clear() noexcept
{
    // Writes start at index 0 after a clear, so only the first `written` samples can be
    // non-zero: a prepare after a short run does not wipe the whole 2 MB line.
    std::memset (buffer, 0, sizeof (float) * (size_t) written);
    grains = {};
    writePos = 0;
    written = 0;
    spawnCountdown = 0;
}

float GrainDelay::process (float input, float delaySamples, float feedback, float ratio, float spraySamples,
                           juce::Random& random) noexcept
{
    const auto length = (float) grainLength;
    float sum = 0.0f;

    for (auto& grain : grains)
    {
        if (!grain.active)
            continue;

        const auto p = grain.position;
        const auto i = (int) p;
        const auto f = p - (float) i;
        const auto a = buffer[i & mask];
        const auto b = buffer[(i + 1) & mask];
        sum += (a + f * (b - a)) * window (grain.age);
        grain.position = p + ratio;
        grain.age += 1.0f;
        if (grain.age >= length)
            grain.active = false;
    }

    buffer[writePos] = input + feedback * sum;

    if (spawnCountdown-- < 2)
        spawn (delaySamples, spraySamples, random);

    writePos = (writePos + 1) & mask;
    written += written < lineSize ? 1 : 0;
    return sum;
}

void GrainDelay::spawn (float delaySamples, float spraySamples, juce::Random& random) noexcept
{
    const auto slot = std::find_if (grains.begin(), grains.end(), [] (const Grain& g) { return !g.active; });

    if (slot != grains.end())
    {
        slot->active = true;
        slot->age = 0.0f;
        const auto u = random.nextFloat();
        const auto jitter = spraySamples * (2.0f * u - 1.0f);
        slot->position = (float) ((writePos - ((int) delaySamples + grainLength) + (int) jitter) & mask);
    }

    const auto half = grainLength / 2;
    spawnCountdown = half < 2 ? 1 : half;
}

void GrainDelay::processBlock (float* samples, int numSamples, float delaySamples, float feedback, float ratio,
                               float spraySamples, float mix, juce::Random& random) noexcept
{
    float wet[maxSegment];
    for (int start = 0; start < numSamples;)
    {
        // The grains stay the same up to and including the sample that spawns the next one.
        const auto untilSpawn = std::max (spawnCountdown, 1);
        const auto count = std::min ({ untilSpawn, numSamples - start, maxSegment });
        auto* x = samples + start;

        std::fill (wet, wet + count, 0.0f);
        if (processSegment (x, wet, count, feedback, ratio) != count)
        {
            // A grain reads where this stretch writes: sample by sample, as process() does.
            for (int n = 0; n < count; ++n)
            {
                const auto sum = process (x[n], delaySamples, feedback, ratio, spraySamples, random);
                x[n] = x[n] * (1.0f - mix) + sum * mix;
            }
        }
        else
        {
            const auto spawns = count == untilSpawn;
            writePos = (writePos + count - 1) & mask;
            if (spawns)
                spawn (delaySamples, spraySamples, random);
            else
                spawnCountdown -= count;
            writePos = (writePos + 1) & mask;
            written = std::min (written + count, lineSize);
            for (int n = 0; n < count; ++n)
                x[n] = x[n] * (1.0f - mix) + wet[n] * mix;
        }
        start += count;
    }
}

bool GrainDelay::readsWhatItWrites (const Grain& grain, int numSamples, float ratio) const noexcept
{
    // Indices read: from (int) position to one past the last position. The running sum of
    // positions below 2^20 rounds by at most 1/16 per step: count / 8 covers it twice over.
    const auto first = (int) grain.position;
    const auto span = (int) ((float) numSamples * ratio) + numSamples / 8 + 3;
    const auto ahead = (first - writePos) & mask;  // from the first write to the first read
    const auto behind = (writePos - first) & mask; // from the first read to the first write
    return ahead < numSamples || behind <= span;
}

/** Adds the first numSamples samples of G grains, in their slot order, to wet. */
template <int G> void GrainDelay::sumGrains (Grain* const* active, float* wet, int numSamples, float ratio) const noexcept
{
    float p[static_cast<size_t> (G)];
    const float* gains[static_cast<size_t> (G)];
    for (int g = 0; g < G; ++g)
    {
        p[g] = active[g]->position;
        gains[g] = window.from ((int) active[g]->age);
    }
    for (int n = 0; n < numSamples; ++n)
    {
        auto sum = wet[n];
        for (int g = 0; g < G; ++g)
        {
            const auto i = (int) p[g];
            const auto f = p[g] - (float) i;
            const auto a = buffer[i & mask];
            const auto b = buffer[(i + 1) & mask];
            sum += (a + f * (b - a)) * gains[g][n];
            p[g] += ratio;
        }
        wet[n] = sum;
    }
    for (int g = 0; g < G; ++g)
    {
        active[g]->position = p[g];
        active[g]->age += (float) numSamples; // whole numbers below 2^24: exact
    }
}

/** Sums the grains of numSamples samples into wet and writes the line, grain by grain
    instead of sample by sample: the same values, in the same order, when no grain reads an
    index this stretch writes. Returns numSamples, or 0 (having changed nothing) when one
    would. writePos and the countdown are left to the caller. */
int GrainDelay::processSegment (const float* input, float* wet, int numSamples, float feedback, float ratio) noexcept
{
    const auto length = (float) grainLength;
    for (const auto& grain : grains)
        if (grain.active && readsWhatItWrites (grain, numSamples, ratio))
            return 0;

    // Grains that last the whole stretch (the usual case: a grain ends where a spawn is)
    // run in one loop, so that their position sums, each a chain of additions, overlap.
    Grain* whole[4];
    int numWhole = 0;
    bool allWhole = true;
    for (auto& grain : grains)
    {
        if (!grain.active)
            continue;
        if ((int) (length - grain.age) >= numSamples)
            whole[numWhole++] = &grain;
        else
            allWhole = false;
    }

    if (allWhole)
    {
        switch (numWhole)
        {
            case 1: sumGrains<1> (whole, wet, numSamples, ratio); break;
            case 2: sumGrains<2> (whole, wet, numSamples, ratio); break;
            case 3: sumGrains<3> (whole, wet, numSamples, ratio); break;
            case 4: sumGrains<4> (whole, wet, numSamples, ratio); break;
            default: break;
        }
    }
    else
    {
        for (auto& grain : grains)
        {
            if (!grain.active)
                continue;
            Grain* one[1] = { &grain };
            sumGrains<1> (one, wet, std::min (numSamples, (int) (length - grain.age)), ratio);
        }
    }
    for (auto& grain : grains)
        if (grain.active && grain.age >= length)
            grain.active = false;

    for (int n = 0; n < numSamples; ++n)
        buffer[(writePos + n) & mask] = input[n] + feedback * wet[n];
    return numSamples;
}

} // namespace korrin
