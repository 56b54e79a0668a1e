// A byte stream decoded into what hosts and users do to an instance: prepare at any rate,
// blocks of any size with any MIDI, automation, the editor's parameter writes with any
// float, state restores, sample loads, triggers and latches, release and prepare again.
// After every block: no allocation in processBlock, finite output for finite input.
#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

using namespace korrin;

namespace
{
/** Audio files to load between blocks, written once: a loop, a float file with NaN and
    infinities, a file that is no audio at all. */
struct SampleFiles
{
    SampleFiles()
    {
        folder.getFile().createDirectory();
        write ("loop.wav", 16, [] (int i) { return 0.5f * std::sin ((float) i * 0.05f); });
        write ("bad.wav", 32,
               [] (int i)
               {
                   const float values[] = { 0.2f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                            -1.0e30f };
                   return values[i % 4];
               });
        files.add (folder.getFile().getChildFile ("words.wav"));
        files.getLast().replaceWithText ("not audio");
    }

    template <typename Fn> void write (const juce::String& name, int bits, Fn value)
    {
        const auto file = folder.getFile().getChildFile (name);
        juce::AudioBuffer<float> audio (2, 3000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, value (i + ch));
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, bits, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        files.add (file);
    }

    juce::TemporaryFile folder;
    juce::Array<juce::File> files;
};

enum Action : int
{
    prepare,
    block,
    automate,
    editorWrite,
    restoreState,
    loadSample,
    trigger,
    release,
    numActions
};

void fillInput (FuzzedDataProvider& in, juce::AudioBuffer<float>& buffer)
{
    juce::Random noise (in.ConsumeIntegral<int>());
    const auto kind = in.ConsumeIntegralInRange (0, 3);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, noise.nextFloat() - 0.5f);
    if (kind == 1 && buffer.getNumSamples() > 0) // a few values of the fuzzer's own choice
        for (int k = 0; k < 8; ++k)
            buffer.setSample (in.ConsumeIntegralInRange (0, buffer.getNumChannels() - 1),
                              in.ConsumeIntegralInRange (0, buffer.getNumSamples() - 1), in.ConsumeFloatingPoint<float>());
    else if (kind == 2)
        buffer.applyGain (in.ConsumeFloatingPointInRange (0.0f, 1.0e6f));
}

void fillMidi (FuzzedDataProvider& in, juce::MidiBuffer& midi, int samples)
{
    const auto events = in.ConsumeIntegralInRange (0, 6);
    for (int e = 0; e < events; ++e)
    {
        // Raw bytes: notes, controllers, running status, truncated and long SysEx alike.
        const auto bytes = in.ConsumeBytes<std::uint8_t> (in.ConsumeIntegralInRange<std::size_t> (1, 40));
        if (!bytes.empty())
            midi.addEvent (bytes.data(), (int) bytes.size(), in.ConsumeIntegralInRange (0, std::max (0, samples - 1)));
    }
}

void processBlock (FuzzedDataProvider& in, VexiloProcessor& p, int& samplesLeft)
{
    const auto samples = std::min (samplesLeft, in.ConsumeIntegralInRange (0, 8192));
    samplesLeft -= samples;
    juce::AudioBuffer<float> buffer (in.ConsumeIntegralInRange (1, 4), samples);
    fillInput (in, buffer);
    juce::MidiBuffer midi;
    fillMidi (in, midi, samples);
    fuzz::processChecked (p, buffer, midi);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static SampleFiles samples;
    auto& p = fuzz::processor();
    FuzzedDataProvider in (data, size);

    // Each input starts from a prepared instance with the default settings (a sample loaded
    // by an earlier input stays: the slot has no unload).
    p.releaseResources();
    p.prepareToPlay (48000.0, 512);
    static juce::MemoryBlock fresh = []
    {
        juce::MemoryBlock b;
        VexiloProcessor().getStateInformation (b);
        return b;
    }();
    p.setStateInformation (fresh.getData(), (int) fresh.getSize());
    p.triggerRequest = false;
    p.engineLatched = false;
    p.tempoSyncIndex = -1;
    p.hostBpm = 0.0f;

    auto& params = p.getParameters();
    int samplesLeft = 1 << 16; // bounds the work of one input
    bool prepared = true;

    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step)
    {
        switch (in.ConsumeIntegralInRange (0, numActions - 1))
        {
            case prepare:
                if (prepared)
                    p.releaseResources();
                p.prepareToPlay (in.ConsumeIntegralInRange (8000, 192000), in.ConsumeIntegralInRange (1, 8192));
                prepared = true;
                break;
            case block:
                if (prepared) // hosts process only between prepare and release
                    processBlock (in, p, samplesLeft);
                break;
            case automate:
                params[in.ConsumeIntegralInRange (0, params.size() - 1)]->setValueNotifyingHost (
                    in.ConsumeFloatingPointInRange (0.0f, 1.0f));
                break;
            case editorWrite: p.setPluginParameter (in.ConsumeIntegralInRange (-2, 38), in.ConsumeFloatingPoint<float>()); break;
            case restoreState:
            {
                const auto bytes = in.ConsumeBytes<std::uint8_t> (in.ConsumeIntegralInRange<std::size_t> (0, 600));
                p.setStateInformation (bytes.data(), (int) bytes.size());
                break;
            }
            case loadSample: p.loadSample (samples.files[in.ConsumeIntegralInRange (0, samples.files.size() - 1)]); break;
            case trigger:
                p.triggerRequest = in.ConsumeBool();
                p.engineLatched = in.ConsumeBool();
                p.tempoSyncIndex = in.ConsumeIntegralInRange (-2, 6);
                p.hostBpm = in.ConsumeFloatingPoint<float>();
                break;
            case release:
                if (prepared)
                    p.releaseResources();
                prepared = false;
                break;
            default: break;
        }
    }
    return 0;
}
