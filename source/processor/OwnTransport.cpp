/*
 * Keeps a looping song position for the audio thread. Each stretch runs beginStretch, then
 * samplesBeforeLoopEnd to size it, then advance once it has played; the window's requests arrive
 * through atomics that beginStretch reads.
 */
#include "OwnTransport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korrin
{

void OwnTransport::setTempo (double wanted) noexcept
{
    // Tested first because std::clamp would hand a NaN straight through.
    if (std::isfinite (wanted))
        tempo.store (std::clamp (wanted, lowestTempo, highestTempo));
}

void OwnTransport::setLoopBars (int bars) noexcept
{
    loopBars.store (std::clamp (bars, 1, longestLoop));
}

void OwnTransport::prepare (double sampleRate) noexcept
{
    rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
}

bool OwnTransport::beginStretch() noexcept
{
    // The position counted in samples from the last change of tempo, so that at a steady
    // tempo each loop is the same whole number of samples.
    if (const auto next = tempo.load(); next != bpm)
    {
        ppqAtChange = ppq;
        sampleAtChange = sample;
        bpm = next;
    }
    loopEnd = 4.0 * loopBars.load();
    const auto wanted = playRequested.load();
    // advance() sets `wrapped` at the loop's end; reading and clearing it here reports each round
    // once, at the next stretch.
    auto started = std::exchange (wrapped, false);
    if (wanted && !playing)
    {
        goRound();
        started = true;
    }
    playing = wanted;
    if (ppq >= loopEnd) // the loop made shorter than where it plays
    {
        goRound();
        started = true;
    }
    return started && playing;
}

int OwnTransport::samplesBeforeLoopEnd (int wanted) const noexcept
{
    if (!playing)
        return wanted;
    // Rounded up so the stretch reaches the end: at 120 BPM and 48 kHz, four bars are 384000
    // samples. The 1e-9 stops rounding error from adding one more.
    const auto left = std::ceil ((loopEnd - ppq) * 60.0 * rate / bpm - 1e-9);
    return (int) std::clamp (left, 1.0, (double) std::max (wanted, 1));
}

void OwnTransport::advance (int numSamples) noexcept
{
    if (!playing || numSamples <= 0)
        return;
    sample += numSamples;
    // Worked out afresh from the last tempo change, so rounding errors do not add up over many
    // blocks.
    ppq = ppqAtChange + (double) (sample - sampleAtChange) * bpm / (60.0 * rate);
    if (ppq >= loopEnd - 1e-9)
    {
        goRound();
        wrapped = true;
    }
    shownPpq.store (ppq);
}

void OwnTransport::goRound() noexcept
{
    ppq = ppqAtChange = 0.0;
    sample = sampleAtChange = 0;
    shownPpq.store (0.0);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OwnTransport::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature{ 4, 4 });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeInSamples (sample);
    info.setTimeInSeconds ((double) sample / rate);
    info.setIsLooping (true);
    info.setLoopPoints (LoopPoints{ 0.0, loopEnd });
    return info;
}

} // namespace korrin
