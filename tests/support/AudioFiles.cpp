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
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
    return file;
}

} // namespace korrin::test
