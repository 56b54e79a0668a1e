#include "TransformEngines.h"

#include "FastTrig.h"

#include <algorithm>
#include <cmath>

namespace korrin
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float limitUnit (float v) noexcept
{
    return std::clamp (v, -1.0f, 1.0f);
}
} // namespace

void CrushEngine::setBlock (float amount) noexcept
{
    if (amount == tableAmount && tableCentre >= 0)
        return;
    tableAmount = amount;
    steps = std::pow (2.0f, std::max (1.0f, 1.0f + 4.0f * (1.0f - amount)));
    drive = 1.0f + 5.0f * amount;
    level = 0.5f / std::sqrt (1.0f + 5.0f * amount);

    // The quantiser gives whole step counts k; table them for inputs within the reach.
    tableCentre = std::min ((int) std::ceil (steps * (float) tableReach), ((int) table.size() - 1) / 2);
    for (int k = -tableCentre; k <= tableCentre; ++k)
        table[(size_t) (k + tableCentre)] = shape ((float) k / steps);
}

float CrushEngine::crush (float x) const noexcept
{
    const auto k = fasttrig::roundHalfAway (x * steps);
    if (std::abs (k) <= (float) tableCentre)
        return table[(size_t) ((int) k + tableCentre)];
    return shape (k / steps);
}

void CrushEngine::process (float& left, float& right) const noexcept
{
    left = crush (left);
    right = crush (right);
}

void ModulatorEngine::setBlock (float sampleRate, float newAmount, float rate) noexcept
{
    increment = (200.0f * rate + 20.0f) / sampleRate;
    amount = newAmount;
}

void ModulatorEngine::process (float& left, float& right) noexcept
{
    modPhase += increment;
    if (modPhase > 1.0f)
        modPhase -= 1.0f;

    const auto m = std::sin (twoPi * modPhase);
    left = limitUnit (left * (1.0f - amount) + left * m * amount);
    right = limitUnit (right * (1.0f - amount) + right * m * amount);
}

void GaterEngine::setBlock (float sampleRate, float amount, float rate) noexcept
{
    increment = (5.0f * rate + 1.0f) / sampleRate;
    closedGain = 1.0f - amount;
}

void GaterEngine::process (float& left, float& right) noexcept
{
    gatePhase += increment;
    if (gatePhase > 1.0f)
        gatePhase -= 1.0f;

    const auto g = gatePhase < 0.5f ? 1.0f : closedGain;
    left *= g;
    right *= g;
}

void ScatterEngine::setBlock (float amount, float rate) noexcept
{
    interval = (int) (20.0f / std::max (rate, 0.1f));
    if (interval < 2)
        interval = 1;
    untilBoost = interval - (int) (scatterCounter % interval);
    boost = 5.0f * amount;
    flipProbability = 0.15f * amount * rate;
}

void ScatterEngine::process (float& left, float& right, juce::Random& random) noexcept
{
    ++scatterCounter;
    if (--untilBoost == 0)
    {
        untilBoost = interval;
        const auto gain = 1.0f + boost * random.nextFloat();
        left = limitUnit (left * gain);
        right = limitUnit (right * gain);
    }

    if (flipProbability > random.nextFloat())
    {
        left = -left;
        right = -right;
    }
}

} // namespace korrin
