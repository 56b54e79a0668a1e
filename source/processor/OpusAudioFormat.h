#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace korrin
{

/** Reads Ogg Opus files ("Opus file", .opus) through libopusfile. Decoding is always at
    48 kHz, Opus' own rate; writing is not supported. */
class OpusAudioFormat : public juce::AudioFormat
{
public:
    OpusAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }
};

} // namespace korrin
