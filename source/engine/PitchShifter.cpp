#include "PitchShifter.h"

#include <algorithm>
#include <cstring>

namespace korrin
{

PitchShifter::PitchShifter() noexcept
{
    window.build (windowLength);
}

int PitchShifter::windowLengthFor (double sampleRate) noexcept
{
    return std::clamp ((int) (0.04 * sampleRate), 256, maxWindow);
}

void PitchShifter::prepare (double sampleRate) noexcept
{
    windowLength = windowLengthFor (sampleRate);
    window.build (windowLength);
    clear();
}

void PitchShifter::clear() noexcept
{
    std::memset (buffer, 0, sizeof (buffer));
    writePos = 0;
    readPosA = 0.0f;
    ageA = 0.0f;
    readPosB = (float) (windowLength / 2);
    ageB = (float) (windowLength / 2);
}

float PitchShifter::readHead (float& readPos, float& age, float ratio, float restart, float& gain) const noexcept
{
    constexpr int mask = ringSize - 1;
    const auto p = readPos;
    const auto i = (int) p;
    const auto f = p - (float) i;
    const auto a = buffer[i & mask];
    const auto b = buffer[(i + 1) & mask];
    const auto startAge = age;

    auto next = p + ratio;
    if (next >= (float) ringSize)
        next -= (float) ringSize;
    if (next < 0.0f)
        next += (float) ringSize;
    readPos = next;
    age = startAge + 1.0f;

    if ((int) (startAge + 1.0f) >= windowLength)
    {
        age = 0.0f;
        readPos = restart;
    }

    gain = window (startAge);
    return a + f * (b - a);
}

float PitchShifter::process (float input, float ratio) noexcept
{
    constexpr int mask = ringSize - 1;
    buffer[writePos] = input;
    const auto w = writePos;
    const auto restart = (float) ((w - windowLength) & mask);

    float gainA = 0.0f, gainB = 0.0f;
    const auto valueA = readHead (readPosA, ageA, ratio, restart, gainA);
    const auto valueB = readHead (readPosB, ageB, ratio, restart, gainB);

    writePos = (w + 1) & mask;
    return gainA * valueA + gainB * valueB;
}

} // namespace korrin
