#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace korrin
{

/** A transport of the plug-in's own for where no host gives one (the Standalone): play and
    stop, a tempo of 40 to 300 BPM and a loop of 1 to 16 bars of four quarter notes from the
    song's start, told to the processor as a host's play head. The window sets it (any thread:
    the settings are atomics); the audio thread reads it at each block's start and moves it on
    after each stretch of samples it plays, so that a loop's end falls exactly where its length
    puts it, not where a block happens to end. */
class OwnTransport : public juce::AudioPlayHead
{
public:
    static constexpr double lowestTempo = 40.0, highestTempo = 300.0, defaultTempo = 120.0;
    static constexpr int longestLoop = 16, defaultLoop = 4;

    // The window's side.
    void setPlaying (bool shouldPlay) noexcept { playRequested.store (shouldPlay); }
    bool isPlaying() const noexcept { return playRequested.load(); }
    /** Held to 40 .. 300 BPM (a value that does not read: unchanged). */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return tempo.load(); }
    /** Held to 1 .. 16 bars. */
    void setLoopBars (int bars) noexcept;
    int getLoopBars() const noexcept { return loopBars.load(); }
    /** Where it plays, in quarter notes from the loop's start (the audio thread's last block). */
    double shownPosition() const noexcept { return shownPpq.load(); }

    // The audio thread's side.
    void prepare (double sampleRate) noexcept;
    /** At a block's start: takes the window's settings (a start plays from the loop's start).
        Returns whether the transport started or went round the loop here. */
    bool beginStretch() noexcept;
    /** How many of the block's next samples play before the loop goes round (at least 1). */
    int samplesBeforeLoopEnd (int wanted) const noexcept;
    /** After a stretch of `numSamples`: the position moves on, and round at the loop's end. */
    void advance (int numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    void goRound() noexcept;

    std::atomic<bool> playRequested{ false };
    std::atomic<double> tempo{ defaultTempo };
    std::atomic<int> loopBars{ defaultLoop };
    std::atomic<double> shownPpq{ 0.0 };

    // The audio thread's own.
    double rate = 48000.0;
    bool playing = false, wrapped = false;
    double bpm = defaultTempo, ppq = 0.0, loopEnd = 4.0 * defaultLoop, ppqAtChange = 0.0;
    std::int64_t sample = 0, sampleAtChange = 0;
};

} // namespace korrin
