#pragma once

#include "HannWindow.h"

#include <juce_core/juce_core.h>

#include <array>

namespace korrin
{

/** Granular delay: up to four overlapping Hann grains read from a delay line at the delay
    time, transposed by a ratio and scattered by a random offset. The grain sum is the wet
    output and, scaled by the feedback, goes back into the line with the input. */
class GrainDelay
{
public:
    static constexpr int lineSize = 1 << 19;
    static constexpr int maxGrainLength = 8192;

    struct Grain
    {
        bool active = false;
        float position = 0.0f; // read position in the line, not wrapped; reads are masked
        float age = 0.0f;
    };

    GrainDelay() noexcept;

    /** Grain length of 60 ms at this rate (256..8192 samples), then clear(). */
    void prepare (double sampleRate) noexcept;

    /** Silent line, no grains, countdown 0; grain length and rate kept. */
    void clear() noexcept;

    /** One sample; returns the grain sum without the input. */
    float process (float input, float delaySamples, float feedback, float ratio, float spraySamples,
                   juce::Random& random) noexcept;

    /** process() over a block, the wet sum mixed in: y = y (1 - mix) + wet mix. The same
        values, computed grain by grain between spawns where no grain reads what the block
        writes. */
    void processBlock (float* samples, int numSamples, float delaySamples, float feedback, float ratio, float spraySamples,
                       float mix, juce::Random& random) noexcept;

    static int grainLengthFor (double sampleRate) noexcept;

    float buffer[lineSize]{};
    std::array<Grain, 4> grains{};
    int writePos = 0;
    int written = 0; // samples written since construction or the last clear, at most lineSize
    int spawnCountdown = 0;
    int grainLength = 2048;
    double sampleRate = 44100.0;

private:
    static constexpr int maxSegment = 256;

    void spawn (float delaySamples, float spraySamples, juce::Random& random) noexcept;
    int processSegment (const float* input, float* wet, int numSamples, float feedback, float ratio) noexcept;
    bool readsWhatItWrites (const Grain& grain, int numSamples, float ratio) const noexcept;
    template <int G> void sumGrains (Grain* const* active, float* wet, int numSamples, float ratio) const noexcept;

    HannTable<maxGrainLength> window;
};

} // namespace korrin
