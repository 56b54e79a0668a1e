#pragma once

#include "HannWindow.h"

namespace korrin
{

/** Granular pitch shifter: a short ring read back by two heads moving at the pitch ratio,
    each restarting one window behind the newest sample when its Hann-shaped grain ends.
    The heads stay half a window apart, so their gains sum to one. */
class PitchShifter
{
public:
    static constexpr int ringSize = 8192;
    static constexpr int maxWindow = 4096;

    PitchShifter() noexcept;

    /** Window of 40 ms at this rate (256..4096 samples), then clear(). */
    void prepare (double sampleRate) noexcept;

    /** Silent ring, heads at 0 and half a window, window length kept. */
    void clear() noexcept;

    /** One sample through the shifter; ratio > 0 (2 is an octave up). */
    float process (float input, float ratio) noexcept;

    /** A block through a left and a right shifter that were prepared, cleared and fed
        together, so that their heads move alike: the head arithmetic is done once for both.
        The same samples as process() on each. */
    static void processPair (PitchShifter& left, PitchShifter& right, float* leftSamples, float* rightSamples, int numSamples,
                             float ratio) noexcept;

    static int windowLengthFor (double sampleRate) noexcept;

    float buffer[ringSize]{};
    int writePos = 0;
    float readPosA = 0.0f;
    float readPosB = 512.0f;
    float ageA = 0.0f;
    float ageB = 512.0f;
    int windowLength = 1024;

private:
    /** Moves a head one sample on; gives the index and fraction to read and the gain. */
    void advanceHead (float& readPos, float& age, float ratio, float restart, int& index, float& fraction,
                      float& gain) const noexcept;
    float readAt (int index, float fraction) const noexcept;

    HannTable<maxWindow> window;
};

} // namespace korrin
