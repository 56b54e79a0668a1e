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
    std::memset (buffer, 0, sizeof (buffer));
    grains = {};
    writePos = 0;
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

} // namespace korrin
