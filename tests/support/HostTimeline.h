#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

namespace korrin::test
{

/** A host's transport as the plug-in sees it at a block's start: playing at a steady tempo,
    its position in samples (the test moves it) and in quarter notes. Either may be left out,
    as some hosts do. */
struct HostTimeline : juce::AudioPlayHead
{
    double rate = 48000.0;
    std::optional<double> bpm = 120.0;
    bool playing = true;
    bool reportsPosition = true;
    std::int64_t sample = 0;

    /** The line sample of quarter note `ppq` (the grid's own rounding). */
    std::int64_t sampleOf (double ppq) const { return std::llround (ppq * 60.0 / *bpm * rate); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (bpm)
            info.setBpm (*bpm);
        if (reportsPosition && bpm && *bpm > 0.0)
        {
            info.setTimeInSamples (sample);
            info.setPpqPosition ((double) sample * *bpm / (60.0 * rate));
        }
        return info;
    }
};

} // namespace korrin::test
