#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace korrin
{

/** The loaded sample and its hand-over between the loader (message thread) and the
    audio thread. The loader swaps a decoded buffer in under the spin lock and frees the
    old one after releasing it; the audio thread makes one tryEnter per block and plays
    the sample as an endless loop at its own rate, added to the input. */
class SampleSlot
{
public:
    /** Writer: makes `decoded` the playing sample from its first frame. Blocks while the
        audio thread holds the lock (at most one block); frees the previous sample after
        releasing the lock. */
    void install (juce::AudioBuffer<float>&& decoded, double fileRate);

    /** Message thread: empties the slot (the old sample is freed here, after the lock). */
    void clear();

    /** Audio thread, block start: one lock attempt; decides whether the sample plays. */
    void beginBlock (double processorRate) noexcept;

    /** Audio thread, block end: releases the lock if beginBlock took it. */
    void endBlock() noexcept;

    bool playsThisBlock() const noexcept { return plays; }

    /** Audio thread, after beginBlock(): puts the loop where it would be at the song's sample
        `songSample` had it played from the song's start (REPEAT: the same on every pass and
        from any start). */
    void followSong (std::int64_t songSample) noexcept;

    /** Audio thread, per sample while playing: adds the next interpolated frame. Channel 0
        goes to the left input; the right input gets channel 1 (or 0 for a mono file)
        unless the host buffer has exactly one channel. */
    void addNext (float& left, float& right, int hostChannels) noexcept;

    juce::AudioBuffer<float> sampleBuffer;
    juce::SpinLock sampleLock;
    double samplePosition = 0.0;
    double sampleFileRate = 44100.0;
    std::atomic<bool> sampleLoaded{ false };
    std::atomic<bool> samplePlaying{ false };

private:
    bool lockTaken = false;
    bool plays = false;
    double ratio = 1.0;
    int length = 0;
    const float* channel0 = nullptr;
    const float* channel1 = nullptr;
};

} // namespace korrin
