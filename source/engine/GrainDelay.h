#pragma once

#include "HalfbandDecimator.h"
#include "HannWindow.h"
#include "KeyedDraws.h"

#include <juce_core/juce_core.h>

#include <array>

namespace korrin
{

/** Where a grain delay's spray comes from: its running generator, or with REPEAT a draw keyed
    to the sample a grain starts on (the block's first sample is `firstKey`), with the grains
    starting on keys that are multiples of half a grain, so that the same song position
    sprays alike on every pass. */
struct SprayDraws
{
    juce::Random* running = nullptr;
    const KeyedDraws* keyed = nullptr;
    DrawStream stream = DrawStream::sprayLeft;
    std::int64_t firstKey = 0;

    float at (int offset) const noexcept
    {
        return keyed != nullptr ? keyed->uniform (stream, firstKey + offset) : running->nextFloat();
    }
};

/** Granular delay: up to four overlapping Hann grains read from a delay line at the delay
    time, transposed by a ratio and scattered by a random offset. The grain sum is the wet
    output and, scaled by the feedback, goes back into the line with the input. */
class GrainDelay
{
public:
    static constexpr int lineSize = 1 << 19;        // 10.9 s at 48 kHz, 1.36 s at 384 kHz: past 1 s of delay and a grain
    static constexpr int baseMaxGrainLength = 8192; // up to 48 kHz; above, as many seconds

    struct Grain
    {
        bool active = false;
        // Read position in the line, not wrapped (reads are masked); in double, since a float
        // this far from zero rounds each step, which puts the grains out of tune.
        double position = 0.0;
        float age = 0.0f;
    };

    GrainDelay();

    /** Grain length of 60 ms at this rate (256 samples at least), then clear(). */
    void prepare (double sampleRate);

    /** Silent line, no grains, countdown 0; grain length and rate kept. */
    void clear() noexcept;

    /** The delay heard again after a time unheard: what the line holds from before is
        never read, so the repeats start from the input as it is now. No grain starts
        where it would read what was written before this call. */
    void restart() noexcept;

    /** One sample; returns the grain sum without the input. */
    float process (float input, float delaySamples, float feedback, float ratio, float spraySamples,
                   juce::Random& random) noexcept;

    /** process() over a block, the wet sum mixed in: y = y (1 - mix) + wet mix, with each
        sample's own mix. The same values, computed grain by grain between spawns where no
        grain reads what the block writes. */
    void processBlock (float* samples, int numSamples, float delaySamples, float feedback, float ratio, float spraySamples,
                       const float* mixes, const SprayDraws& spray) noexcept;

    /** processBlock() for CLEAN at a ratio of exactly 1 (GRAIN PITCH 0), where every read is
        of a whole sample, which the classic read takes as it is: nothing to alias, at
        CLASSIC's cost. Its grains start as CLEAN's do and the line's halves are kept, so that
        CLEAN's reads can take over when the ratio moves. */
    void processBlockWhole (float* samples, int numSamples, float delaySamples, float feedback, float spraySamples,
                            const float* mixes, const SprayDraws& spray) noexcept;

    /** processBlock() for CLEAN, for a left and a right delay together: each grain read
        band-limited at twice the rate (DoubledReader, starting its reach further back), its
        gains a smoothstep of Hann, the pair of reads of each delay's grain sum decimated
        (both delays in the left one's decimator) before it is heard and fed back; sample by
        sample. Each delay keeps its own grains and spray. */
    static void processPairClean (GrainDelay& left, GrainDelay& right, float* leftSamples, float* rightSamples, int numSamples,
                                  float delaySamples, float feedback, float ratio, float spraySamples, const float* mixes,
                                  const SprayDraws& leftSpray, const SprayDraws& rightSpray) noexcept;

    /** Both ways at once while CLEAN is switched: each delay's grains read both ways, the sum
        fed back and heard the CLASSIC sum crossfaded to the CLEAN one by `shares` (CLEAN's
        share each sample). */
    static void processPairBothWays (GrainDelay& left, GrainDelay& right, float* leftSamples, float* rightSamples, int numSamples,
                                     float delaySamples, float feedback, float ratio, float spraySamples, const float* mixes,
                                     const SprayDraws& leftSpray, const SprayDraws& rightSpray, const float* shares,
                                     bool toClean) noexcept;

    /** A pass that starts with REPEAT under CLEAN: the grains under way fade out over
        `fadeSamples` (heard, not fed back) and are gone; no grain starts on what the line
        held before (as after restart()), so the pass plays as one from silence would. */
    void forget (int fadeSamples) noexcept;
    int forgetSamplesLeft() const noexcept { return forgetLeft; }

    /** The first samples of a block while both delays forget: at most `numSamples`, up to
        the fade's end; returns how many it took. `clean` picks the reads. */
    static int processPairForgetting (GrainDelay& left, GrainDelay& right, float* leftSamples, float* rightSamples,
                                      int numSamples, float delaySamples, float ratio, float spraySamples, const float* mixes,
                                      const SprayDraws& leftSpray, const SprayDraws& rightSpray, bool clean) noexcept;

    /** The CLEAN reads heard again after CLASSIC ones: the decimator starts from silence. */
    void restartClean() noexcept { decimator.reset(); }

    static int grainLengthFor (double sampleRate) noexcept;

    float buffer[lineSize]{};
    std::array<Grain, 4> grains{};
    int writePos = 0;
    int written = 0;      // samples written since construction or the last clear, at most lineSize
    int fresh = lineSize; // samples written since the last restart, at most lineSize
    int spawnCountdown = 0;
    int grainLength = 2048;
    double sampleRate = 44100.0;

private:
    static constexpr int maxSegment = 256;
    static constexpr int cleanStretch = 16; // CLEAN's samples read before they are written

    float step (float input, float delaySamples, float feedback, float ratio, float spraySamples, const SprayDraws& spray,
                int offset) noexcept;
    /** The grains' classic sum at this sample (linear reads, Hann gains), grains unmoved. */
    float sumGrainsLinear() const noexcept;
    /** CLEAN: the grains' sums at each of the next `count` samples (at most cleanStretch, no
        grain starting among them) and half a sample on from each, at twice the rate. */
    void sumStretchClean (float ratio, int count, float (*halfSums)[2]) noexcept;
    /** CLEAN: the line written with the input and the fed-back sum, its half behind it kept. */
    void writeClean (float input, float feedback, float sum, float delaySamples, float spraySamples, const SprayDraws& spray,
                     int offset) noexcept;
    /** CLEAN: both delays' grain sums at one sample, through the pair's decimator. */
    static void sumPairCleanOnce (GrainDelay& left, GrainDelay& right, float ratio, HalfbandDecimator& decimator, float& sumL,
                                  float& sumR) noexcept;
    /** CLEAN: a sample written to the line, its half behind it kept. */
    void writeLine (int at, float value) noexcept;
    /** The halves CLEAN's grains can reach, after the line was written without them. */
    void keepHalves (float spraySamples) noexcept;
    void finishStep (float delaySamples, float spraySamples, const SprayDraws& spray, int offset) noexcept;
    /** With keyed draws (REPEAT), the next spawn where the song's key falls on the spawn grid. */
    void keySpawns (const SprayDraws& spray) noexcept;
    void spawn (float delaySamples, float spraySamples, float u) noexcept;
    void playBlock (bool clean, float* samples, int numSamples, float delaySamples, float feedback, float ratio,
                    float spraySamples, const float* mixes, const SprayDraws& spray) noexcept;
    int processSegment (const float* input, float* wet, int numSamples, float feedback, float ratio) noexcept;
    bool readsWhatItWrites (const Grain& grain, int numSamples, float ratio) const noexcept;
    template <int G> void sumGrains (Grain* const* active, float* wet, int numSamples, float ratio) const noexcept;

    HannTable window;
    // CLEAN: the grains' gains at half steps (two grain lengths of them), the line's halves
    // (DoubledReader; kept while CLEAN plays), the decimator (a pair's, in the left delay),
    // and whether grains start the reader's reach further back.
    std::vector<float> cleanGains;
    std::vector<float> halves;
    bool halvesKept = true;
    HalfbandDecimator decimator;
    bool spawnsClean = false;
    int forgetLeft = 0, forgetLength = 1; // forget()'s fade
    /** The grains a sample on, as the classic reads move them. */
    void advanceGrains (float ratio) noexcept;
};

} // namespace korrin
