#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace korrin::test
{

/** A host's transport as the plug-in sees it at a block's start: playing at a steady tempo,
    its position in samples (the test moves it) and in quarter notes. Either may be left out,
    as some hosts do. */
struct HostTimeline : juce::AudioPlayHead
{
    /** How the host tells its position: exactly every block; every block with the musical
        position rounded to a tick of 1/1920 quarter note (the sample position exact); or
        only when the transport starts, its first report repeated on every block after (an
        LV2 host's reports, relayed by a host that must say something each block). */
    enum class Reports
    {
        everyBlock,
        roundedTicks,
        onChanges
    };

    double rate = 48000.0;
    std::optional<double> bpm = 120.0;
    bool playing = true;
    bool reportsPosition = true;
    std::int64_t sample = 0;
    Reports reports = Reports::everyBlock;
    mutable std::optional<std::int64_t> reportedFrom; // onChanges: the sample it last told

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
            if (!reportedFrom || reports != Reports::onChanges)
                reportedFrom = sample;
            const auto ppq = (double) *reportedFrom * *bpm / (60.0 * rate);
            info.setTimeInSamples (*reportedFrom);
            info.setPpqPosition (reports == Reports::roundedTicks ? std::round (ppq * 1920.0) / 1920.0 : ppq);
        }
        return info;
    }
};

} // namespace korrin::test
