#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace korrin::test
{

/** Writes `channels` (one vector each, all of one length) to `file` with one of JUCE's
    writers, replacing what was there. Returns the file, or an empty File when the format
    cannot write that rate, channel count or bit depth. */
juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<float>>& channels,
                       double rate, int bits);

/** A WAV file's audio, as floats; empty if it cannot be read. */
juce::AudioBuffer<float> readWav (const juce::File& file);

} // namespace korrin::test
