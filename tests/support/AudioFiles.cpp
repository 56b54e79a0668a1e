/*
 * Writes float channels to disk through a JUCE format writer and reads WAV files back into a float
 * buffer. The checked failures come back as an empty File or buffer.
 */
#include "AudioFiles.h"

namespace korrin::test
{

juce::File writeAudio (juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<float>>& channels,
                       double rate, int bits)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, {}, 0));
    // Without a writer the stream still belongs to the local pointer, which closes it on return.
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // The first channel sets the length, so there must be one and no other may be shorter.
    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

} // namespace korrin::test
