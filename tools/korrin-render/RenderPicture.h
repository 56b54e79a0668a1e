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

/** One preset's render for the comparison sheet. */
struct PresetRow
{
    juce::String name, description;
    juce::AudioBuffer<float> output;
};

/** One picture of several renders, a row each: name and description, waveform, spectrogram. */
juce::String writePresetSheet (const juce::File& file, const std::vector<PresetRow>& rows, double sampleRate);

} // namespace korrin::render
