#include "PitchShifter.h"

#include "SincReader.h"
#include "TimeScale.h"

#include <algorithm>

namespace korrin
{

PitchShifter::PitchShifter() : buffer ((size_t) baseRingSize)
{
    window.build (windowLength);
    buildSmoothGrainGains (cleanGains, 2 * windowLength);
    SincKernel::get(); // built here, not on the audio thread
    placeCleanHeads (1.0f);
}

int PitchShifter::windowLengthFor (double sampleRate) noexcept
{
    return std::clamp ((int) (0.04 * sampleRate), 256, scaledLength (baseMaxWindow, timeScaleFor (sampleRate)));
}

void PitchShifter::prepare (double sampleRate)
{
    windowLength = windowLengthFor (sampleRate);
    window.build (windowLength);
    buildSmoothGrainGains (cleanGains, 2 * windowLength);
    ringSize = powerOfTwoAtLeast (scaledLength (baseRingSize, timeScaleFor (sampleRate)));
    buffer.resize ((size_t) ringSize);
    clear();
}

void PitchShifter::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
    readPosA = 0.0;
    ageA = 0.0f;
    readPosB = (double) (windowLength / 2);
    ageB = (float) (windowLength / 2);
    untouched = true;
    placeCleanHeads (1.0f);
    decimator.reset();
}

void PitchShifter::placeCleanHeads (float ratio) noexcept
{
    // As restart() places the classic heads, a kernel's reach further back, so that a head
    // at twice the speed ends its grain with every sample it reads written.
    const auto ring = (double) ringSize;
    const auto wrap = [ring] (double p) { return p - ring * std::floor (p / ring); };
    const auto half = windowLength / 2;
    const auto behind = (double) (windowLength + SincKernel::after);
    cleanA = { wrap ((double) writePos - behind), 0 };
    cleanB = { wrap ((double) (writePos - half) - behind + (double) half * (double) ratio), windowLength };
}

void PitchShifter::readCleanPair (const PitchShifter& left, const PitchShifter& right, double position, float& l,
                                  float& r) noexcept
{
    const auto size = left.ringSize;
    const auto i = (int) position;
    if ((double) i == position) // the kernel at a whole sample is that sample
    {
        l = left.buffer[(size_t) (i & (size - 1))];
        r = right.buffer[(size_t) (i & (size - 1))];
        return;
    }
    SincKernel::Weights w;
    SincKernel::get().weights ((float) (position - (double) i), w);
    const auto first = i - SincKernel::before;
    if (first >= 0 && first + SincKernel::taps <= size)
    {
        l = SincKernel::apply (&left.buffer[(size_t) first], w);
        r = SincKernel::apply (&right.buffer[(size_t) first], w);
        return;
    }
    float gatheredL[SincKernel::taps], gatheredR[SincKernel::taps];
    for (int k = 0; k < SincKernel::taps; ++k)
    {
        const auto at = (size_t) ((first + k) & (size - 1));
        gatheredL[k] = left.buffer[at];
        gatheredR[k] = right.buffer[at];
    }
    l = SincKernel::apply (gatheredL, w);
    r = SincKernel::apply (gatheredR, w);
}

void PitchShifter::feed (const float* samples, int numSamples) noexcept
{
    untouched = untouched && numSamples == 0;
    // In at most two copies, around the ring's end.
    for (int done = 0; done < numSamples;)
    {
        const auto count = std::min (numSamples - done, ringSize - writePos);
        std::copy (samples + done, samples + done + count, buffer.begin() + writePos);
        writePos = (writePos + count) & (ringSize - 1);
        done += count;
    }
}

void PitchShifter::restart (float ratio) noexcept
{
    if (untouched)
        return;
    // Head A starts a grain now, one window behind the next write; head B is half a grain in.
    const auto ring = (double) ringSize;
    const auto wrap = [ring] (double p) { return p - ring * std::floor (p / ring); };
    const auto half = windowLength / 2;
    readPosA = wrap ((double) (writePos - windowLength));
    ageA = 0.0f;
    readPosB = wrap ((double) (writePos - windowLength - half) + (double) half * (double) ratio);
    ageB = (float) half;
    placeCleanHeads (ratio);
    decimator.reset(); // it would play on what it held when the shifter was last heard
}

void PitchShifter::advanceHead (double& readPos, float& age, float ratio, double restart, int& index, float& fraction,
                                float& gain) const noexcept
{
    const auto p = readPos;
    index = (int) p;
    fraction = (float) (p - (double) index);
    const auto startAge = age;

    auto next = p + (double) ratio;
    if (next >= (double) ringSize)
        next -= (double) ringSize;
    if (next < 0.0)
        next += (double) ringSize;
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
    const auto mask = ringSize - 1;
    const auto a = buffer[(size_t) (index & mask)];
    const auto b = buffer[(size_t) ((index + 1) & mask)];
    return a + fraction * (b - a);
}

float PitchShifter::process (float input, float ratio) noexcept
{
    const auto mask = ringSize - 1;
    untouched = false;
    buffer[(size_t) writePos] = input;
    const auto w = writePos;
    const auto restart = (double) ((w - windowLength) & mask);

    int indexA = 0, indexB = 0;
    float fractionA = 0.0f, fractionB = 0.0f, gainA = 0.0f, gainB = 0.0f;
    advanceHead (readPosA, ageA, ratio, restart, indexA, fractionA, gainA);
    advanceHead (readPosB, ageB, ratio, restart, indexB, fractionB, gainB);

    writePos = (w + 1) & mask;
    return gainA * readAt (indexA, fractionA) + gainB * readAt (indexB, fractionB);
}

void PitchShifter::processPair (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples, int numSamples,
                                float ratio, const float* ratios) noexcept
{
    auto& heads = left; // both shifters' heads are where the left one's are
    const auto mask = heads.ringSize - 1;
    left.untouched = right.untouched = left.untouched && numSamples == 0;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto r = ratios != nullptr ? ratios[n] : ratio;
        const auto w = heads.writePos;
        left.buffer[(size_t) w] = leftSamples[n];
        right.buffer[(size_t) w] = rightSamples[n];
        const auto restart = (double) ((w - heads.windowLength) & mask);

        int indexA = 0, indexB = 0;
        float fractionA = 0.0f, fractionB = 0.0f, gainA = 0.0f, gainB = 0.0f;
        heads.advanceHead (heads.readPosA, heads.ageA, r, restart, indexA, fractionA, gainA);
        heads.advanceHead (heads.readPosB, heads.ageB, r, restart, indexB, fractionB, gainB);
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

void PitchShifter::processPairClean (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples,
                                     int numSamples, float ratio, const float* ratios) noexcept
{
    auto& heads = left; // both shifters' heads are where the left one's are
    const auto mask = heads.ringSize - 1;
    const auto ring = (double) heads.ringSize;
    const auto grain = 2 * heads.windowLength; // half steps
    const auto behind = (double) (heads.windowLength + SincKernel::after);
    left.untouched = right.untouched = left.untouched && numSamples == 0;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto step = (double) (ratios != nullptr ? ratios[n] : ratio) * 0.5;
        const auto w = heads.writePos;
        left.buffer[(size_t) w] = leftSamples[n];
        right.buffer[(size_t) w] = rightSamples[n];
        float outL[2] = {}, outR[2] = {};
        for (int half = 0; half < 2; ++half)
        {
            for (auto* head : { &heads.cleanA, &heads.cleanB })
            {
                const auto gain = heads.cleanGains[(size_t) head->age];
                float l = 0.0f, r = 0.0f;
                readCleanPair (left, right, head->position, l, r);
                outL[half] += gain * l;
                outR[half] += gain * r;
                auto next = head->position + step;
                if (++head->age >= grain)
                {
                    // A new grain, a window behind the write point at the next half step.
                    head->age = 0;
                    next = (double) w + 0.5 * (double) (half + 1) - behind;
                }
                head->position = next - ring * std::floor (next / ring);
            }
        }
        heads.writePos = (w + 1) & mask;
        heads.decimator.process (outL[0], outL[1], outR[0], outR[1], leftSamples[n], rightSamples[n]);
    }
    right.writePos = heads.writePos;
    right.cleanA = heads.cleanA;
    right.cleanB = heads.cleanB;
}

} // namespace korrin
