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

void PitchShifter::advanceHead (float& readPos, float& age, float ratio, float restart, int& index, float& fraction,
                                float& gain) const noexcept
{
    const auto p = readPos;
    index = (int) p;
    fraction = p - (float) index;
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
}

float PitchShifter::readAt (int index, float fraction) const noexcept
{
    constexpr int mask = ringSize - 1;
    const auto a = buffer[index & mask];
    const auto b = buffer[(index + 1) & mask];
    return a + fraction * (b - a);
}

float PitchShifter::process (float input, float ratio) noexcept
{
    constexpr int mask = ringSize - 1;
    buffer[writePos] = input;
    const auto w = writePos;
    const auto restart = (float) ((w - windowLength) & mask);

    int indexA = 0, indexB = 0;
    float fractionA = 0.0f, fractionB = 0.0f, gainA = 0.0f, gainB = 0.0f;
    advanceHead (readPosA, ageA, ratio, restart, indexA, fractionA, gainA);
    advanceHead (readPosB, ageB, ratio, restart, indexB, fractionB, gainB);

    writePos = (w + 1) & mask;
    return gainA * readAt (indexA, fractionA) + gainB * readAt (indexB, fractionB);
}

void PitchShifter::processPair (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples, int numSamples,
                                float ratio) noexcept
{
    constexpr int mask = ringSize - 1;
    auto& heads = left; // both shifters' heads are where the left one's are
    for (int n = 0; n < numSamples; ++n)
    {
        const auto w = heads.writePos;
        left.buffer[w] = leftSamples[n];
        right.buffer[w] = rightSamples[n];
        const auto restart = (float) ((w - heads.windowLength) & mask);

        int indexA = 0, indexB = 0;
        float fractionA = 0.0f, fractionB = 0.0f, gainA = 0.0f, gainB = 0.0f;
        heads.advanceHead (heads.readPosA, heads.ageA, ratio, restart, indexA, fractionA, gainA);
        heads.advanceHead (heads.readPosB, heads.ageB, ratio, restart, indexB, fractionB, gainB);
        heads.writePos = (w + 1) & mask;

        leftSamples[n] = gainA * left.readAt (indexA, fractionA) + gainB * left.readAt (indexB, fractionB);
        rightSamples[n] = gainA * right.readAt (indexA, fractionA) + gainB * right.readAt (indexB, fractionB);
    }
    right.writePos = heads.writePos;
    right.readPosA = heads.readPosA;
    right.readPosB = heads.readPosB;
    right.ageA = heads.ageA;
    right.ageB = heads.ageB;
}

} // namespace korrin
