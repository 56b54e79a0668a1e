#include "GridRecording.h"

#include "VexiloProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace korrin::test::gridRecording
{

juce::File writeConstant (const juce::File& folder, double rate)
{
    const auto file = folder.getChildFile ("constant.wav");
    file.deleteFile();
    juce::AudioBuffer<float> audio (2, (int) rate);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), level, audio.getNumSamples());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::MemoryBlock state (float amount, const juce::File& sample)
{
    using namespace korrin::slot;
    const auto p = std::make_unique<VexiloProcessor>(); // too large for a thread's stack twice
    p->setPluginParameter (korrin::slot::amount, amount);
    p->setPluginParameter (mode, 1.0f); // CRUSH
    p->setPluginParameter (autoTrigger, 1.0f);
    p->setPluginParameter (grid, 1.0f);
    p->setPluginParameter (smooth, 0.0f);
    p->tempoSyncIndex = sixteenth;
    if (sample.existsAsFile())
        p->loadSample (sample);
    juce::MemoryBlock blob;
    p->getStateInformation (blob);
    return blob;
}

float quietOutput (double rate, const juce::File& sample)
{
    const auto p = std::make_unique<VexiloProcessor>();
    p->prepareToPlay (rate, 512);
    const auto blob = state (0.0f, sample);
    p->setStateInformation (blob.getData(), (int) blob.getSize());
    p->loadSample (sample); // no message loop here to recall it
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer none;
    for (int i = 0; i < 200; ++i)
    {
        block.clear();
        p->processBlock (block, none);
    }
    return block.getSample (0, 511);
}

std::vector<std::int64_t> eventEdges (const juce::AudioBuffer<float>& audio, float quiet, float tolerance)
{
    std::vector<std::int64_t> edges;
    bool inEvent = false;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto changed = std::abs (audio.getSample (0, i) - quiet) > tolerance;
        if (changed != inEvent)
            edges.push_back (i);
        inEvent = changed;
    }
    return edges;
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

} // namespace korrin::test::gridRecording
