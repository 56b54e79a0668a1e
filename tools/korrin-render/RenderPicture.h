#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace korrin::render
{

/** Draws the input and output waveforms one above the other and the output's spectrogram
    into a PNG. Returns an error line, or an empty string. */
juce::String writePicture (const juce::File& file, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                           double sampleRate, const juce::String& title);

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
