#pragma once

#include "HalfbandDecimator.h"
#include "HannWindow.h"

#include <cstdint>
#include <vector>

namespace korrin
{

/** Granular pitch shifter: a short ring read back by two heads moving at the pitch ratio,
    each restarting one window behind the newest sample when its Hann-shaped grain ends.
    The heads stay half a window apart, so their gains sum to one. */
class PitchShifter
{
public:
    /** Ring and longest window up to 48 kHz; above, as many seconds. */
    static constexpr int baseRingSize = 8192;
    static constexpr int baseMaxWindow = 4096;

    PitchShifter();

    /** Window of 40 ms at this rate (256 samples at least), the ring sized for it
        (allocates), then clear(). */
    void prepare (double sampleRate);

    /** Silent ring, heads at 0 and half a window, window length kept. */
    void clear() noexcept;

    /** Writes samples into the ring without reading it, while the shifter is not heard, so
        that when it is again its heads read the input as it is then. */
    void feed (const float* samples, int numSamples) noexcept;

    /** Heads placed as though they had been reading the ring at `ratio` all along, their
        grains half a window apart: the shifter heard again after feed(). Nothing to do
        straight after clear(). */
    void restart (float ratio) noexcept;
    /** restart() for one way's heads only: the ones coming in when CLEAN is switched. */
    void restartClassic (float ratio) noexcept;
    void restartClean (float ratio) noexcept;

    /** REPEAT: a pair's heads (both ways') placed where the timeline's key `key` has them,
        head A `key` mod the window into its grain and head B half a window on, as though
        they had been reading at `ratio` all along; nothing when they are there already. */
    static void alignPairTo (PitchShifter& left, PitchShifter& right, std::int64_t key, float ratio) noexcept;

    /** One sample through the shifter; ratio > 0 (2 is an octave up). */
    float process (float input, float ratio) noexcept;

    /** A block through a left and a right shifter that were prepared, cleared and fed
        together, so that their heads move alike: the head arithmetic is done once for both.
        The same samples as process() on each. `ratios`, when given, holds each sample's
        ratio (a glide) in place of `ratio`. */
    static void processPair (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples, int numSamples,
                             float ratio, const float* ratios = nullptr) noexcept;

    /** processPair() for CLEAN: the heads read band-limited at twice the rate (their own
        head state, kept a kernel's reach further behind the write point), and the pair of
        reads each sample decimated, so that what an up-shift would fold past Nyquist is gone. */
    static void processPairClean (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples,
                                  int numSamples, float ratio, const float* ratios = nullptr) noexcept;

    /** Both processPair() and processPairClean() over the block, on the same input, the
        CLEAN output's share in `shares` (CLEAN being switched): what each way writes to the
        ring is the same. */
    static void processPairBothWays (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples,
                                     int numSamples, float ratio, const float* ratios, const float* shares) noexcept;

    /** The most samples processPairBothWays() takes at a time. */
    static constexpr int maxBothWays = 512;

    static int windowLengthFor (double sampleRate) noexcept;

    std::vector<float> buffer;
    int ringSize = baseRingSize;
    int writePos = 0;
    // Read positions in double: a float rounds each step of a head far into the ring.
    double readPosA = 0.0;
    double readPosB = 512.0;
    float ageA = 0.0f;
    float ageB = 512.0f;
    int windowLength = 1024;
    bool untouched = true; // nothing written since clear()

    // CLEAN's heads, in steps of half a sample: their read positions and ages (a grain lasts
    // two window lengths of them).
    struct HalfStepHead
    {
        double position = 0.0;
        int age = 0;
    };
    HalfStepHead cleanA, cleanB;
    HalfbandDecimator decimator; // a pair's, in the left shifter
    // CLEAN reads the ring at twice its rate: the values halfway between its samples
    // (DoubledReader), kept while CLEAN plays and rebuilt when it plays after anything else.
    std::vector<float> halves;
    bool halvesKept = true;

private:
    /** Moves a head one sample on; gives the index and fraction to read and the gain. */
    void advanceHead (double& readPos, float& age, float ratio, double restart, int& index, float& fraction,
                      float& gain) const noexcept;
    float readAt (int index, float fraction) const noexcept;

    HannTable window;
    std::vector<float> cleanGains; // CLEAN's grain gains (buildSmoothGrainGains), two window lengths of half steps
    void placeCleanHeads (float ratio) noexcept;
    /** One way's heads or both: A `ageOfA` samples into its grain, B half a window on. */
    void placeHeadsAt (int ageOfA, float ratio, bool classic, bool clean) noexcept;
    /** The halves CLEAN's heads can reach, after the ring was written without them. */
    void keepHalves() noexcept;
};

} // namespace korrin
