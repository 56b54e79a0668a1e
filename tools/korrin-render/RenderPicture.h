#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace korrin::render
{

/** Times (seconds from the render's start) to mark over the waveforms: the host's beats and
    bars, and where the pattern's hits start. */
struct TimelineMarks
{
    std::vector<double> beats, bars, hits;
};

/** Draws the input and output waveforms one above the other and the output's spectrogram
    into a PNG, the marks over the waveforms. Returns an error line, or an empty string. */
juce::String writePicture (const juce::File& file, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                           double sampleRate, const juce::String& title, const TimelineMarks& marks = {});

/** One render for a comparison sheet: what it is, the audio, and optionally times (seconds)
    to show over its waveform: faint lines (a beat grid) and bright ticks (where events start). */
struct SheetRow
{
    juce::String name, description;
    juce::AudioBuffer<float> output;
    std::vector<double> lines, ticks;
};

/** One picture of several renders, a row each: name and description, waveform, spectrogram. */
juce::String writeSheet (const juce::File& file, const juce::String& title, const std::vector<SheetRow>& rows, double sampleRate);

} // namespace korrin::render
