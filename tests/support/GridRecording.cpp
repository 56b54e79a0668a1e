/*
 * Makes the material for reading CRUSH events off audio, then finds them there. A constant is
 * written to a WAV, one processor packs settings and that WAV into a state blob, and a second runs
 * such a blob at amount 0 to learn the output level between events. eventEdges measures audio
 * against that level, which the caller hands over.
 */
#include "GridRecording.h"

#include "support/AudioFiles.h"
#include "VexiloProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace korrin::test::gridRecording
{

juce::File writeConstant (const juce::File& folder, double rate)
{
    const std::vector<float> channel ((size_t) rate, level);
    juce::WavAudioFormat wav;
    return writeAudio (wav, folder.getChildFile ("constant.wav"), { channel, channel }, rate, 32);
}

juce::MemoryBlock state (float amount, const juce::File& sample, bool repeat)
{
    using namespace korrin::slot;
    const auto p = std::make_unique<VexiloProcessor>(); // too large for a thread's stack twice
    p->setPluginParameter (korrin::slot::amount, amount);
    p->setPluginParameter (mode, 1.0f); // CRUSH
    p->setPluginParameter (autoTrigger, 1.0f);
    p->setPluginParameter (grid, 1.0f);
    p->setPluginParameter (smooth, 0.0f);
    p->setPluginParameter (korrin::slot::repeat, repeat ? 1.0f : 0.0f);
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
        // processBlock leaves its output in this buffer, so without the clear each block would
        // feed the next one's input.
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
        // Edges alternate start, end, start from an even index: quiet, hit, hit, quiet gives 1 and
        // 3. Audio that opens inside an event gives 0 first, and an event still running at the end
        // gets no closing edge.
        if (changed != inEvent)
            edges.push_back (i);
        inEvent = changed;
    }
    return edges;
}

} // namespace korrin::test::gridRecording
