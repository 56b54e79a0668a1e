#include "GrainDelay.h"

#include "FloorDivision.h"
#include "DoubledReader.h"
#include "VectorClones.h"
#include "TimeScale.h"

#include <algorithm>
#include <cstring>

namespace korrin
{
namespace
{
constexpr int mask = GrainDelay::lineSize - 1;
}

GrainDelay::GrainDelay() : halves ((size_t) lineSize)
{
    DoubledReader::get(); // built here, not on the audio thread
    window.build (grainLength);
    buildSmoothGrainGains (cleanGains, 2 * grainLength);
}

int GrainDelay::grainLengthFor (double rate) noexcept
{
    return std::clamp ((int) (0.06 * rate), 256, scaledLength (baseMaxGrainLength, timeScaleFor (rate)));
}

void GrainDelay::prepare (double rate)
{
    sampleRate = rate;
    grainLength = grainLengthFor (rate);
    window.build (grainLength);
    buildSmoothGrainGains (cleanGains, 2 * grainLength);
    clear();
}

void GrainDelay::clear() noexcept
{
    // Writes start at index 0 after a clear, so only the first `written` samples can be
    // non-zero: a prepare after a short run does not wipe the whole 2 MB line.
    std::memset (buffer, 0, sizeof (float) * (size_t) written);
    std::memset (halves.data(), 0, sizeof (float) * (size_t) written);
    halvesKept = true;
    grains = {};
    writePos = 0;
    written = 0;
    fresh = lineSize;
    spawnCountdown = 0;
    forgetLeft = 0;
    decimator.reset();
}

void GrainDelay::restart() noexcept
{
    if (written == 0)
        return; // silent since the last clear: nothing old to keep out
    grains = {};
    fresh = 0;
    forgetLeft = 0;
    decimator.reset(); // it would play on what it held when the delay was last heard
}

void GrainDelay::forget (int fadeSamples) noexcept
{
    forgetLength = forgetLeft = std::max (fadeSamples, 1);
    fresh = 0;
}

int GrainDelay::processPairForgetting (GrainDelay& left, GrainDelay& right, float* leftSamples, float* rightSamples,
                                       int numSamples, float delaySamples, float ratio, float spraySamples, const float* mixes,
                                       const SprayDraws& leftSpray, const SprayDraws& rightSpray, bool clean) noexcept
{
    const auto count = std::min ({ numSamples, left.forgetLeft, right.forgetLeft });
    left.spawnsClean = right.spawnsClean = clean;
    left.keySpawns (leftSpray);
    right.keySpawns (rightSpray);
    if (clean)
    {
        left.keepHalves (spraySamples);
        right.keepHalves (spraySamples);
    }
    auto decimator = left.decimator;
    float* const samples[2] = { leftSamples, rightSamples };
    const SprayDraws* const sprays[2] = { &leftSpray, &rightSpray };
    for (int n = 0; n < count; ++n)
    {
        float sums[2] = {};
        if (clean)
            sumPairCleanOnce (left, right, ratio, decimator, sums[0], sums[1]);
        else
            for (auto* delay : { &left, &right })
            {
                sums[delay == &right] = delay->sumGrainsLinear();
                delay->advanceGrains (ratio);
            }
        // The old grains are heard as they fade, and not fed back: the line takes the input.
        const auto share = (float) left.forgetLeft / (float) left.forgetLength;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& delay = ch == 0 ? left : right;
            const auto in = samples[ch][n];
            if (clean)
                delay.writeLine (delay.writePos, in);
            else
                delay.buffer[delay.writePos] = in;
            delay.halvesKept = delay.halvesKept && clean;
            delay.finishStep (delaySamples, spraySamples, *sprays[ch], n);
            --delay.forgetLeft;
            samples[ch][n] = in * (1.0f - mixes[n]) + share * sums[ch] * mixes[n];
        }
    }
    left.decimator = decimator;
    for (auto* delay : { &left, &right })
        if (delay->forgetLeft == 0)
        {
            // The grains from before the pass are older than the fade; none starts on
            // CLEAN's spawns since (they reach back further than it lasts).
            for (auto& grain : delay->grains)
                grain.active = grain.active && grain.age < (float) delay->forgetLength;
            delay->decimator.reset();
        }
    return count;
}

float GrainDelay::process (float input, float delaySamples, float feedback, float ratio, float spraySamples,
                           juce::Random& random) noexcept
{
    return step (input, delaySamples, feedback, ratio, spraySamples, SprayDraws{ &random }, 0);
}

float GrainDelay::step (float input, float delaySamples, float feedback, float ratio, float spraySamples, const SprayDraws& spray,
                        int offset) noexcept
{
    const auto sum = sumGrainsLinear();
    advanceGrains (ratio);

    buffer[writePos] = input + feedback * sum;
    halvesKept = false;
    finishStep (delaySamples, spraySamples, spray, offset);
    return sum;
}

void GrainDelay::advanceGrains (float ratio) noexcept
{
    const auto length = (float) grainLength;
    for (auto& grain : grains)
    {
        if (!grain.active)
            continue;
        grain.position += (double) ratio;
        grain.age += 1.0f;
        if (grain.age >= length)
            grain.active = false;
    }
}

float GrainDelay::sumGrainsLinear() const noexcept
{
    float sum = 0.0f;
    for (const auto& grain : grains)
    {
        if (!grain.active)
            continue;
        const auto p = grain.position;
        const auto i = (int) p;
        const auto f = (float) (p - (double) i);
        const auto a = buffer[i & mask];
        const auto b = buffer[(i + 1) & mask];
        sum += (a + f * (b - a)) * window (grain.age);
    }
    return sum;
}

void GrainDelay::finishStep (float delaySamples, float spraySamples, const SprayDraws& spray, int offset) noexcept
{
    if (spawnCountdown-- < 2)
        spawn (delaySamples, spraySamples, spray.at (offset));

    writePos = (writePos + 1) & mask;
    written += written < lineSize ? 1 : 0;
    fresh += fresh < lineSize ? 1 : 0;
}

KORRIN_VECTOR_CLONES void GrainDelay::sumStretchClean (float ratio, int count, float (*halfSums)[2]) noexcept
{
    // Grain by grain over the stretch (no grain starts inside it), each sample's sum taken
    // across the grains in their slot order.
    const auto& reader = DoubledReader::get();
    const auto halfStep = (double) ratio * 0.5;
    DoubledReader::Lanes lanes[cleanStretch][2];
    float atPoints[cleanStretch][2] = {};
    for (auto& grain : grains)
    {
        if (!grain.active)
            continue;
        const auto age = (int) grain.age;
        const auto n = std::min (count, grainLength - age);
        const auto* gains = &cleanGains[(size_t) (2 * age)];
        auto position = grain.position;
        for (int k = 0; k < n; ++k)
        {
            for (int h = 0; h < 2; ++h)
            {
                // Just past the line's end the reads wrap (they are masked).
                const auto at = position + h * halfStep;
                const auto gain = gains[2 * k + h];
                if (float value = 0.0f; DoubledReader::valueAtPoint (at, buffer, halves.data(), lineSize, value))
                {
                    atPoints[k][h] += gain * value; // GRAIN PITCH 0: every read is a sample or a half
                    continue;
                }
                DoubledReader::Read read;
                reader.prepareRead (at, gain, read);
                DoubledReader::accumulate (read, buffer, halves.data(), lineSize, lanes[k][h]);
            }
            // Kept inside the line (the classic reads mask the position, so either reads it).
            position += (double) ratio;
            position -= position >= (double) lineSize ? (double) lineSize : 0.0;
        }
        grain.position = position;
        grain.age += (float) n; // whole numbers below 2^24: exact
        grain.active = age + n < grainLength;
    }
    for (int k = 0; k < count; ++k)
        for (int h = 0; h < 2; ++h)
            halfSums[k][h] = lanes[k][h].sum() + atPoints[k][h];
}

void GrainDelay::sumPairCleanOnce (GrainDelay& left, GrainDelay& right, float ratio, HalfbandDecimator& decimator, float& sumL,
                                   float& sumR) noexcept
{
    float halvesL[1][2], halvesR[1][2];
    left.sumStretchClean (ratio, 1, halvesL);
    right.sumStretchClean (ratio, 1, halvesR);
    decimator.process (halvesL[0][0], halvesL[0][1], halvesR[0][0], halvesR[0][1], sumL, sumR);
}

void GrainDelay::writeLine (int at, float value) noexcept
{
    buffer[at] = value;
    DoubledReader::writeHalf (buffer, halves.data(), lineSize, at);
}

void GrainDelay::writeClean (float input, float feedback, float sum, float delaySamples, float spraySamples,
                             const SprayDraws& spray, int offset) noexcept
{
    writeLine (writePos, input + feedback * sum);
    finishStep (delaySamples, spraySamples, spray, offset);
}

void GrainDelay::keepHalves (float spraySamples) noexcept
{
    if (halvesKept)
        return;
    // As far back as a grain can read: the longest delay, a grain falling back half its
    // length at an octave down, the spray and the reader's reach; no further than what the
    // grains may read at all.
    const auto farthest = (int) sampleRate + 2 * grainLength + (int) spraySamples + 2 * DoubledReader::reach;
    DoubledReader::rebuildHalves (buffer, halves.data(), lineSize, (writePos - 1) & mask,
                                  std::min ({ farthest, written, fresh }) + DoubledReader::halfLag);
    halvesKept = true;
}

void GrainDelay::keySpawns (const SprayDraws& spray) noexcept
{
    if (spray.keyed == nullptr)
        return;
    // Grains start where the key is a multiple of half a grain (the spawn period).
    const auto half = std::max (grainLength / 2, 1);
    spawnCountdown = (int) floorMod (-spray.firstKey, half) + 1;
}

void GrainDelay::processPairClean (GrainDelay& left, GrainDelay& right, float* leftSamples, float* rightSamples, int numSamples,
                                   float delaySamples, float feedback, float ratio, float spraySamples, const float* mixes,
                                   const SprayDraws& leftSpray, const SprayDraws& rightSpray) noexcept
{
    left.spawnsClean = right.spawnsClean = true;
    left.keySpawns (leftSpray);
    right.keySpawns (rightSpray);
    left.keepHalves (spraySamples);
    right.keepHalves (spraySamples);
    // A stretch's reads first, then its decimation, then its writes: no grain reads what the
    // stretch writes (spawn() keeps CLEAN's grains far enough back), so this is the same as
    // sample by sample, and the decimator's chain of sections overlaps from sample to sample.
    auto decimator = left.decimator; // a local: its state stays in registers
    for (int done = 0, count = 0; done < numSamples; done += count)
    {
        // A stretch ends where a grain starts, so its grains are the same throughout.
        count =
            std::min ({ cleanStretch, numSamples - done, std::max (left.spawnCountdown, 1), std::max (right.spawnCountdown, 1) });
        float halvesL[cleanStretch][2], halvesR[cleanStretch][2], sumsL[cleanStretch], sumsR[cleanStretch];
        const auto fromL = left.writePos, fromR = right.writePos;
        left.sumStretchClean (ratio, count, halvesL);
        right.sumStretchClean (ratio, count, halvesR);
        for (int k = 0; k < count; ++k)
        {
            left.finishStep (delaySamples, spraySamples, leftSpray, done + k);
            right.finishStep (delaySamples, spraySamples, rightSpray, done + k);
        }
        for (int k = 0; k < count; ++k)
            decimator.process (halvesL[k][0], halvesL[k][1], halvesR[k][0], halvesR[k][1], sumsL[k], sumsR[k]);
        for (int k = 0; k < count; ++k)
        {
            const auto n = done + k;
            const auto inL = leftSamples[n], inR = rightSamples[n];
            left.writeLine ((fromL + k) & mask, inL + feedback * sumsL[k]);
            right.writeLine ((fromR + k) & mask, inR + feedback * sumsR[k]);
            leftSamples[n] = inL * (1.0f - mixes[n]) + sumsL[k] * mixes[n];
            rightSamples[n] = inR * (1.0f - mixes[n]) + sumsR[k] * mixes[n];
        }
    }
    left.decimator = decimator;
}

void GrainDelay::processPairBothWays (GrainDelay& left, GrainDelay& right, float* leftSamples, float* rightSamples,
                                      int numSamples, float delaySamples, float feedback, float ratio, float spraySamples,
                                      const float* mixes, const SprayDraws& leftSpray, const SprayDraws& rightSpray,
                                      const float* shares, bool spawnClean) noexcept
{
    left.spawnsClean = right.spawnsClean = spawnClean;
    left.keySpawns (leftSpray);
    right.keySpawns (rightSpray);
    left.keepHalves (spraySamples);
    right.keepHalves (spraySamples);
    auto decimator = left.decimator;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto classicL = left.sumGrainsLinear(), classicR = right.sumGrainsLinear();
        float cleanL = 0.0f, cleanR = 0.0f;
        sumPairCleanOnce (left, right, ratio, decimator, cleanL, cleanR);
        const auto sumL = classicL + shares[n] * (cleanL - classicL);
        const auto sumR = classicR + shares[n] * (cleanR - classicR);
        const auto inL = leftSamples[n], inR = rightSamples[n];
        left.writeClean (inL, feedback, sumL, delaySamples, spraySamples, leftSpray, n);
        right.writeClean (inR, feedback, sumR, delaySamples, spraySamples, rightSpray, n);
        leftSamples[n] = inL * (1.0f - mixes[n]) + sumL * mixes[n];
        rightSamples[n] = inR * (1.0f - mixes[n]) + sumR * mixes[n];
    }
    left.decimator = decimator;
}

void GrainDelay::spawn (float delaySamples, float spraySamples, float u) noexcept
{
    const auto slot = std::find_if (grains.begin(), grains.end(), [] (const Grain& g) { return !g.active; });

    if (slot != grains.end())
    {
        const auto jitter = spraySamples * (2.0f * u - 1.0f);
        auto back = (int) delaySamples + grainLength - (int) jitter;
        // CLEAN's grains stay the reader's reach and a stretch behind the write point, even at
        // an octave up and a spray past the delay time (where CLASSIC's read ahead of it).
        if (spawnsClean)
            back = std::max (back + DoubledReader::reach, grainLength + DoubledReader::reach + cleanStretch + 1);
        // A grain that starts on fresh audio stays on it (it falls back at most one sample a
        // sample while the fresh stretch grows by one); one that would start on older audio
        // does not start.
        slot->active = back <= fresh;
        slot->age = 0.0f;
        slot->position = (double) ((writePos - back) & mask);
    }

    const auto half = grainLength / 2;
    spawnCountdown = half < 2 ? 1 : half;
}

void GrainDelay::processBlock (float* samples, int numSamples, float delaySamples, float feedback, float ratio,
                               float spraySamples, const float* mixes, const SprayDraws& spray) noexcept
{
    playBlock (false, samples, numSamples, delaySamples, feedback, ratio, spraySamples, mixes, spray);
}

void GrainDelay::processBlockWhole (float* samples, int numSamples, float delaySamples, float feedback, float spraySamples,
                                    const float* mixes, const SprayDraws& spray) noexcept
{
    const auto kept = halvesKept;
    const auto from = writePos;
    playBlock (true, samples, numSamples, delaySamples, feedback, 1.0f, spraySamples, mixes, spray);
    if (!kept)
        return;
    for (int n = 0; n < numSamples; ++n)
        DoubledReader::writeHalf (buffer, halves.data(), lineSize, (from + n) & mask);
    halvesKept = true;
}

void GrainDelay::playBlock (bool clean, float* samples, int numSamples, float delaySamples, float feedback, float ratio,
                            float spraySamples, const float* mixes, const SprayDraws& spray) noexcept
{
    spawnsClean = clean;
    halvesKept = halvesKept && numSamples == 0;
    keySpawns (spray);
    float wet[maxSegment];
    for (int start = 0; start < numSamples;)
    {
        // The grains stay the same up to and including the sample that spawns the next one.
        const auto untilSpawn = std::max (spawnCountdown, 1);
        const auto count = std::min ({ untilSpawn, numSamples - start, maxSegment });
        auto* x = samples + start;
        const auto* mix = mixes + start;

        std::fill (wet, wet + count, 0.0f);
        if (processSegment (x, wet, count, feedback, ratio) != count)
        {
            // A grain reads where this stretch writes: sample by sample, as process() does.
            for (int n = 0; n < count; ++n)
            {
                const auto sum = step (x[n], delaySamples, feedback, ratio, spraySamples, spray, start + n);
                x[n] = x[n] * (1.0f - mix[n]) + sum * mix[n];
            }
        }
        else
        {
            const auto spawns = count == untilSpawn;
            writePos = (writePos + count - 1) & mask;
            if (spawns)
                spawn (delaySamples, spraySamples, spray.at (start + count - 1));
            else
                spawnCountdown -= count;
            writePos = (writePos + 1) & mask;
            written = std::min (written + count, lineSize);
            fresh = std::min (fresh + count, lineSize);
            for (int n = 0; n < count; ++n)
                x[n] = x[n] * (1.0f - mix[n]) + wet[n] * mix[n];
        }
        start += count;
    }
}

bool GrainDelay::readsWhatItWrites (const Grain& grain, int numSamples, float ratio) const noexcept
{
    // Indices read: from (int) position to one past the last position, with a margin.
    const auto first = (int) grain.position;
    const auto span = (int) ((float) numSamples * ratio) + numSamples / 8 + 3;
    const auto ahead = (first - writePos) & mask;  // from the first write to the first read
    const auto behind = (writePos - first) & mask; // from the first read to the first write
    return ahead < numSamples || behind <= span;
}

/** Adds the first numSamples samples of G grains, in their slot order, to wet. */
template <int G> void GrainDelay::sumGrains (Grain* const* active, float* wet, int numSamples, float ratio) const noexcept
{
    double p[static_cast<size_t> (G)];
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
            const auto f = (float) (p[g] - (double) i);
            const auto a = buffer[i & mask];
            const auto b = buffer[(i + 1) & mask];
            sum += (a + f * (b - a)) * gains[g][n];
            p[g] += (double) ratio;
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
