#include "PitchShifter.h"

#include "DoubledReader.h"
#include "VectorClones.h"
#include "TimeScale.h"

#include <algorithm>

namespace korrin
{

PitchShifter::PitchShifter() : buffer ((size_t) baseRingSize), halves ((size_t) baseRingSize)
{
    window.build (windowLength);
    buildSmoothGrainGains (cleanGains, 2 * windowLength);
    DoubledReader::get(); // built here, not on the audio thread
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
    halves.resize ((size_t) ringSize);
    clear();
}

void PitchShifter::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    std::fill (halves.begin(), halves.end(), 0.0f);
    halvesKept = true;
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
    const auto behind = (double) (windowLength + DoubledReader::reach);
    cleanA = { wrap ((double) writePos - behind), 0 };
    cleanB = { wrap ((double) (writePos - half) - behind + (double) half * (double) ratio), windowLength };
}

void PitchShifter::keepHalves() noexcept
{
    if (halvesKept)
        return;
    // The heads read at most a grain's two windows behind the newest sample.
    DoubledReader::rebuildHalves (buffer.data(), halves.data(), ringSize, (writePos - 1) & (ringSize - 1),
                                  2 * windowLength + 2 * DoubledReader::reach);
    halvesKept = true;
}

void PitchShifter::feed (const float* samples, int numSamples) noexcept
{
    untouched = untouched && numSamples == 0;
    halvesKept = halvesKept && numSamples == 0;
    // In at most two copies, around the ring's end.
    for (int done = 0; done < numSamples;)
    {
        const auto count = std::min (numSamples - done, ringSize - writePos);
        std::copy (samples + done, samples + done + count, buffer.begin() + writePos);
        writePos = (writePos + count) & (ringSize - 1);
        done += count;
    }
}

void PitchShifter::placeHeadsAt (int a, float ratio, bool classic, bool clean) noexcept
{
    // A head `age` samples into its grain started where a grain's end puts it: a window and a
    // sample behind the write point then (CLEAN: a window and a kernel's reach), and has moved
    // `ratio` a sample since.
    const auto ring = (double) ringSize;
    const auto wrap = [ring] (double p) { return p - ring * std::floor (p / ring); };
    const auto b = (a + windowLength / 2) % windowLength;
    const auto at = [&] (int age, int behind)
    { return wrap ((double) (writePos - behind - age) + (double) age * (double) ratio); };
    const auto cleanBehind = windowLength + DoubledReader::reach;
    if (classic)
    {
        readPosA = at (a, windowLength + 1);
        ageA = (float) a;
        readPosB = at (b, windowLength + 1);
        ageB = (float) b;
    }
    if (clean)
    {
        cleanA = { at (a, cleanBehind), 2 * a };
        cleanB = { at (b, cleanBehind), 2 * b };
    }
}

void PitchShifter::alignPairTo (PitchShifter& left, PitchShifter& right, std::int64_t key, float ratio) noexcept
{
    const auto window = (std::int64_t) left.windowLength;
    const auto a = (int) (((key % window) + window) % window);
    // Each way's heads on their own: the way not playing stands still until it comes in.
    const auto classic = (int) left.ageA != a, clean = left.cleanA.age != 2 * a;
    if (!classic && !clean)
        return;
    left.placeHeadsAt (a, ratio, classic, clean);
    right.placeHeadsAt (a, ratio, classic, clean);
}

void PitchShifter::restart (float ratio) noexcept
{
    restartClassic (ratio);
    restartClean (ratio);
}

void PitchShifter::restartClassic (float ratio) noexcept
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
}

void PitchShifter::restartClean (float ratio) noexcept
{
    if (untouched)
        return;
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
    // One correction is enough as long as a step is shorter than the ring.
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

    // Uses the age from before the step, so the gain belongs to the index and fraction returned
    // with it, even when the grain has just ended.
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
    halvesKept = false;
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
    left.halvesKept = right.halvesKept = left.halvesKept && numSamples == 0;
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

KORRIN_VECTOR_CLONES void PitchShifter::processPairClean (PitchShifter& left, PitchShifter& right, float* leftSamples,
                                                          float* rightSamples, int numSamples, float ratio,
                                                          const float* ratios) noexcept
{
    auto& heads = left; // both shifters' heads are where the left one's are
    const auto size = heads.ringSize;
    const auto mask = size - 1;
    const auto ring = (double) size;
    const auto grain = 2 * heads.windowLength; // half steps
    const auto behind = (double) (heads.windowLength + DoubledReader::reach);
    const auto& reader = DoubledReader::get();
    left.untouched = right.untouched = left.untouched && numSamples == 0;
    left.keepHalves();
    right.keepHalves();
    // The reads of a stretch first, then its decimation in a loop of its own, where the
    // decimator's chain of sections overlaps from sample to sample.
    constexpr int stretch = 64;
    float pairsL[stretch][2], pairsR[stretch][2];
    auto decimator = heads.decimator; // a local: its state stays in registers
    for (int done = 0; done < numSamples; done += stretch)
    {
        const auto count = std::min (stretch, numSamples - done);
        for (int k = 0; k < count; ++k)
        {
            const auto n = done + k;
            const auto step = (double) (ratios != nullptr ? ratios[n] : ratio) * 0.5;
            const auto w = heads.writePos;
            left.buffer[(size_t) w] = leftSamples[n];
            right.buffer[(size_t) w] = rightSamples[n];
            DoubledReader::writeHalf (left.buffer.data(), left.halves.data(), size, w);
            DoubledReader::writeHalf (right.buffer.data(), right.halves.data(), size, w);
            for (int half = 0; half < 2; ++half)
            {
                DoubledReader::Lanes lanesL, lanesR;
                for (auto* head : { &heads.cleanA, &heads.cleanB })
                {
                    DoubledReader::Read read;
                    reader.prepareRead (head->position, heads.cleanGains[(size_t) head->age], read);
                    DoubledReader::accumulate (read, left.buffer.data(), left.halves.data(), size, lanesL);
                    DoubledReader::accumulate (read, right.buffer.data(), right.halves.data(), size, lanesR);
                    auto next = head->position + step;
                    if (++head->age >= grain)
                    {
                        // A new grain, a window behind the write point at the next half step.
                        head->age = 0;
                        next = (double) w + 0.5 * (double) (half + 1) - behind;
                    }
                    // A step or a restart moves a head by less than the ring.
                    next += next < 0.0 ? ring : 0.0;
                    head->position = next >= ring ? next - ring : next;
                }
                pairsL[k][half] = lanesL.sum();
                pairsR[k][half] = lanesR.sum();
            }
            heads.writePos = (w + 1) & mask;
        }
        for (int k = 0; k < count; ++k)
            decimator.process (pairsL[k][0], pairsL[k][1], pairsR[k][0], pairsR[k][1], leftSamples[done + k],
                               rightSamples[done + k]);
    }
    heads.decimator = decimator;
    right.writePos = heads.writePos;
    right.cleanA = heads.cleanA;
    right.cleanB = heads.cleanB;
}

void PitchShifter::processPairBothWays (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples,
                                        int numSamples, float ratio, const float* ratios, const float* shares) noexcept
{
    float classicL[maxBothWays], classicR[maxBothWays];
    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, maxBothWays);
        auto* yL = leftSamples + done;
        auto* yR = rightSamples + done;
        const auto* r = ratios != nullptr ? ratios + done : nullptr;
        std::copy (yL, yL + n, classicL);
        std::copy (yR, yR + n, classicR);
        // Both ways write the same samples from the same point; the classic way's writes
        // leave the halves as they were, and the clean way writes the block's own.
        const auto from = left.writePos;
        const auto halvesKept = left.halvesKept && right.halvesKept;
        processPair (left, right, classicL, classicR, n, ratio, r);
        left.writePos = right.writePos = from;
        left.halvesKept = right.halvesKept = halvesKept;
        processPairClean (left, right, yL, yR, n, ratio, r);
        for (int i = 0; i < n; ++i)
        {
            const auto share = shares[done + i];
            yL[i] = classicL[i] + share * (yL[i] - classicL[i]);
            yR[i] = classicR[i] + share * (yR[i] - classicR[i]);
        }
        done += n;
    }
}

} // namespace korrin
