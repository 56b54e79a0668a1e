// A byte stream decoded into what hosts and users do to an instance: prepare at any rate,
// blocks of any size with any MIDI (raw bytes, and notes on and off on the engine keys and
// elsewhere), automation, the editor's parameter writes with any float, the glitch timing
// settings, a host transport that plays, stops, loops and jumps, state restores, sample
// loads, triggers and latches, release and prepare again.
// After every block: no allocation in processBlock, finite output for finite input.
#include "FuzzSupport.h"
#include "PatternLine.h"
#include "support/AudioFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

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
        std::vector<std::vector<float>> audio (2, std::vector<float> (3000));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3000; ++i)
                audio[(size_t) ch][(size_t) i] = value (i + ch);
        juce::WavAudioFormat wav;
        files.add (test::writeAudio (wav, folder.getFile().getChildFile (name), audio, 44100.0, bits));
    }

    juce::TemporaryFile folder;
    juce::Array<juce::File> files;
};

/** KORRIN_FUZZ_TRACE=1 prints each action: run the target on one input to see its story. */
const bool tracing = std::getenv ("KORRIN_FUZZ_TRACE") != nullptr;

template <typename... Args> void trace (const char* format, Args... args)
{
    if (tracing)
        std::fprintf (stderr, format, args...);
}

// tests/fuzz/session_seed.py writes seeds by these numbers and the order each case reads in.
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
    transport,
    settings,
    numActions
};

/** A host's play head under the fuzzer's control: it plays on by each block's length, and
    the fuzzer stops it, changes the tempo (0, NaN and 1e9 too), moves it backwards or by
    hours, or takes the position or the tempo away. It tells its transport as hosts do: a
    full position every block, only when it changes (LV2 hosts: nothing in between), or the
    last change's report repeated. */
struct FuzzedTransport : juce::AudioPlayHead
{
    enum Style
    {
        everyBlock,
        onChanges,
        repeatsLast,
        numStyles
    };
    bool playing = false, hasPosition = true, hasTempo = true, changed = true;
    double bpm = 120.0, ppq = 0.0;
    std::int64_t sample = 0;
    int style = everyBlock;
    std::optional<HostReport> report; // what the block being processed is told

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!report)
            return {};
        PositionInfo info;
        info.setIsPlaying (report->playing);
        if (report->bpm)
            info.setBpm (*report->bpm);
        if (report->ppq)
            info.setPpqPosition (*report->ppq);
        if (report->sample)
            info.setTimeInSamples (*report->sample);
        return info;
    }

    /** Decides what the next block is told. */
    void beginBlock()
    {
        if (style == everyBlock || changed)
        {
            report = HostReport{ playing, hasTempo ? std::optional<double> (bpm) : std::nullopt,
                                 hasPosition ? std::optional<double> (ppq) : std::nullopt, sample };
        }
        else if (style == onChanges)
        {
            report.reset();
        }
        changed = false;
    }

    void advance (int samples, double rate)
    {
        if (playing)
        {
            ppq += samples * bpm / (60.0 * rate);
            sample = (std::int64_t) ((std::uint64_t) sample + (std::uint64_t) samples); // wraps, as a broken host might
        }
    }

    void change (FuzzedDataProvider& in)
    {
        playing = in.ConsumeBool();
        hasPosition = in.ConsumeBool();
        hasTempo = in.ConsumeBool();
        const double tempos[] = { 120.0, 0.0, 1.0, 999.0, 1.0e9, std::numeric_limits<double>::quiet_NaN(), -60.0, 1.0e-3 };
        bpm = in.ConsumeBool() ? tempos[in.ConsumeIntegralInRange (0, 7)] : in.ConsumeFloatingPoint<double>();
        switch (in.ConsumeIntegralInRange (0, 3))
        {
            case 0: break;                                                    // plays on
            case 1: ppq = in.ConsumeFloatingPointInRange (-8.0, 64.0); break; // a loop or a relocation
            case 2: ppq += in.ConsumeBool() ? 7200.0 : -7200.0; break;        // an hour at 120 BPM
            default: ppq = in.ConsumeFloatingPoint<double>(); break;
        }
        if (in.ConsumeBool()) // the sample position jumps too, now and then past 2^40 or below 0
        {
            const auto by =
                in.ConsumeBool() ? (std::int64_t) in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegral<std::int64_t>() / 4;
            sample = (std::int64_t) ((std::uint64_t) sample + (std::uint64_t) by);
        }
        style = in.ConsumeIntegralInRange (0, numStyles - 1);
        changed = true;
        trace ("transport %s, bpm %g%s, ppq %g%s, sample %lld, style %d\n", playing ? "playing" : "stopped", bpm,
               hasTempo ? "" : " (not told)", ppq, hasPosition ? "" : " (not told)", (long long) sample, style);
    }
};

void fillInput (FuzzedDataProvider& in, juce::AudioBuffer<float>& buffer)
{
    juce::Random noise (in.ConsumeIntegral<int>());
    const auto kind = in.ConsumeIntegralInRange (0, 3);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = noise.nextFloat() - 0.5f;
    }
    if (kind == 1 && buffer.getNumSamples() > 0) // a few values of the fuzzer's own choice
        for (int k = 0; k < 8; ++k)
        {
            const auto ch = in.ConsumeIntegralInRange (0, buffer.getNumChannels() - 1);
            const auto i = in.ConsumeIntegralInRange (0, buffer.getNumSamples() - 1);
            const auto value = in.ConsumeFloatingPoint<float>();
            trace ("  input[%d][%d] = %g\n", ch, i, (double) value);
            buffer.setSample (ch, i, value);
        }
    else if (kind == 2)
    {
        const auto gain = in.ConsumeFloatingPointInRange (0.0f, 1.0e6f);
        trace ("  input noise times %g\n", (double) gain);
        buffer.applyGain (gain);
    }
}

void fillMidi (FuzzedDataProvider& in, juce::MidiBuffer& midi, int samples)
{
    const auto events = in.ConsumeIntegralInRange (0, 6);
    for (int e = 0; e < events; ++e)
    {
        if (in.ConsumeBool())
        {
            // A note on or off (velocity 0 too), mostly on the engine keys, or all notes or
            // all sound off; at the block's ends as often as anywhere.
            const auto kind = in.ConsumeIntegralInRange (0, 4);
            const auto note = in.ConsumeBool() ? kFirstEngineKey + in.ConsumeIntegralInRange (0, numEngines - 1)
                                               : in.ConsumeIntegralInRange (0, 127);
            const auto at = in.ConsumeBool() ? (in.ConsumeBool() ? 0 : std::max (0, samples - 1))
                                             : in.ConsumeIntegralInRange (0, std::max (0, samples - 1));
            const juce::MidiMessage message = kind == 0   ? juce::MidiMessage::noteOff (1, note)
                                              : kind == 1 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 0)
                                              : kind == 2
                                                  ? juce::MidiMessage::controllerEvent (1, in.ConsumeBool() ? 120 : 123, 0)
                                                  : juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
            midi.addEvent (message, at);
            continue;
        }
        // Raw bytes: notes, controllers, running status, truncated and long SysEx alike.
        const auto bytes = in.ConsumeBytes<std::uint8_t> (in.ConsumeIntegralInRange<std::size_t> (1, 40));
        if (!bytes.empty())
            midi.addEvent (bytes.data(), (int) bytes.size(), in.ConsumeIntegralInRange (0, std::max (0, samples - 1)));
    }
}

/** The block's actions planned on their own, from the block's MIDI, the transport and the
    processor's timing switches (the input's bytes are read as before): they come in time
    order, inside the block, each line once and in order, and what starts on a line on its
    sample. */
void checkActions (const VexiloProcessor& p, const juce::MidiBuffer& midi, int samples, const FuzzedTransport& head)
{
    static GlitchTimingCarry carry;
    static GlitchActions actions;
    static HostClock clock;
    static double clockRate = 0.0;
    if (clockRate != p.getCurrentSampleRate())
    {
        clockRate = p.getCurrentSampleRate();
        clock.prepare (clockRate);
    }
    const auto timing = p.timingSettings();
    const auto time = clock.advance (head.report, samples);
    if (time.ppq && !std::isfinite (*time.ppq))
        fuzz::fail ("the host clock's position is not finite");
    planGlitchActions (midi, samples, time, timing, p.triggerRequest.load(), carry, actions);

    int last = 0;
    std::int64_t lastLine = std::numeric_limits<std::int64_t>::min();
    GlitchAction previous{ -1, GlitchAction::Kind::end, 0, -1 };
    for (GlitchActions::Walk walk (&actions); !walk.isDone();)
    {
        const auto a = walk.next();
        if (a.sample < last || a.sample < 0 || a.sample >= std::max (1, samples))
            fuzz::fail ("a glitch action out of order or outside its block");
        if (a.kind == GlitchAction::Kind::line)
        {
            if (a.line <= lastLine)
                fuzz::fail ("a grid line twice or out of order");
            lastLine = a.line;
        }
        else if (a.line >= 0 &&
                 !(previous.kind == GlitchAction::Kind::line && previous.line == a.line && previous.sample == a.sample))
        {
            fuzz::fail ("an action on a line that is not right after it");
        }
        last = a.sample;
        previous = a;
    }
}

void processBlock (FuzzedDataProvider& in, VexiloProcessor& p, int& samplesLeft, FuzzedTransport& head)
{
    const auto samples = std::min (samplesLeft, in.ConsumeIntegralInRange (0, 8192));
    samplesLeft -= samples;
    juce::AudioBuffer<float> buffer (in.ConsumeIntegralInRange (1, 4), samples);
    fillInput (in, buffer);
    juce::MidiBuffer midi;
    fillMidi (in, midi, samples);
    trace ("block of %d samples, %d channels, %d MIDI events, peak %g\n", samples, buffer.getNumChannels(), midi.getNumEvents(),
           (double) buffer.getMagnitude (0, samples));
    if (tracing)
        for (const auto event : midi)
            trace ("  midi at %d: %s\n", event.samplePosition,
                   juce::String::toHexString (event.data, event.numBytes).toRawUTF8());
    head.beginBlock();
    checkActions (p, midi, samples, head);
    fuzz::processChecked (p, buffer, midi);
    head.advance (samples, p.getCurrentSampleRate());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static SampleFiles samples;
    auto& p = fuzz::processor();
    FuzzedDataProvider in (data, size);

    // Each input starts from a prepared instance with the default settings (a sample loaded
    // by an earlier input stays: the slot has no unload). Preparing clears every stage, as
    // releasing would.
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
    static FuzzedTransport head;
    head = {};
    p.setPlayHead (&head);

    auto& params = p.getParameters();
    int samplesLeft = 1 << 14; // bounds the work of one input: two of the largest blocks
    bool prepared = true;

    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step)
    {
        switch (in.ConsumeIntegralInRange (0, numActions - 1))
        {
            case prepare:
            {
                if (prepared)
                    p.releaseResources();
                const auto rate = in.ConsumeIntegralInRange (8000, 384000);
                const auto maxBlock = in.ConsumeIntegralInRange (1, 8192);
                trace ("prepare %d Hz, block %d\n", rate, maxBlock);
                p.prepareToPlay (rate, maxBlock);
                prepared = true;
                break;
            }
            case block:
                if (prepared) // hosts process only between prepare and release
                    processBlock (in, p, samplesLeft, head);
                break;
            case automate:
            {
                auto* param = params[in.ConsumeIntegralInRange (0, params.size() - 1)];
                const auto value = in.ConsumeFloatingPointInRange (0.0f, 1.0f);
                trace ("automate %s to %g\n", param->getName (20).toRawUTF8(), (double) value);
                param->setValueNotifyingHost (value);
                break;
            }
            case editorWrite:
            {
                const auto index = in.ConsumeIntegralInRange (-2, kNumSlots + 1);
                const auto value = in.ConsumeFloatingPoint<float>();
                trace ("setPluginParameter %d %g\n", index, (double) value);
                p.setPluginParameter (index, value);
                break;
            }
            case restoreState:
            {
                const auto bytes = in.ConsumeBytes<std::uint8_t> (in.ConsumeIntegralInRange<std::size_t> (0, 600));
                trace ("restore %d bytes: %s\n", (int) bytes.size(),
                       juce::String::toHexString (bytes.data(), (int) bytes.size(), 0).toRawUTF8());
                p.setStateInformation (bytes.data(), (int) bytes.size());
                break;
            }
            case loadSample:
            {
                const auto& file = samples.files[in.ConsumeIntegralInRange (0, samples.files.size() - 1)];
                trace ("load %s\n", file.getFileName().toRawUTF8());
                p.loadSample (file);
                break;
            }
            case trigger:
                p.triggerRequest = in.ConsumeBool();
                p.engineLatched = in.ConsumeBool();
                p.tempoSyncIndex = in.ConsumeIntegralInRange (-2, 6);
                head.bpm = (double) in.ConsumeFloatingPoint<float>();
                head.hasTempo = head.changed = true;
                trace ("trigger %d, latch %d, division %d, bpm %g\n", (int) p.triggerRequest.load(), (int) p.engineLatched.load(),
                       p.tempoSyncIndex.load(), head.bpm);
                break;
            case release:
                if (prepared)
                    p.releaseResources();
                prepared = false;
                break;
            case transport: head.change (in); break;
            case settings:
            {
                // SMOOTH from the whole float range (NaN and infinities too), the switches on or off.
                const auto smooth =
                    in.ConsumeBool() ? in.ConsumeFloatingPointInRange (0.0f, 20.0f) : in.ConsumeFloatingPoint<float>();
                const bool exact = in.ConsumeBool(), keys = in.ConsumeBool(), grid = in.ConsumeBool();
                trace ("smooth %g, exact %d, keys %d, grid %d\n", (double) smooth, (int) exact, (int) keys, (int) grid);
                p.setPluginParameter (slot::smooth, smooth);
                p.setPluginParameter (slot::exact, exact ? 1.0f : 0.0f);
                p.setPluginParameter (slot::keys, keys ? 1.0f : 0.0f);
                p.setPluginParameter (slot::grid, grid ? 1.0f : 0.0f);
                // REPEAT, and a seed of any 64 bits (0 and the largest among them).
                const bool repeat = in.ConsumeBool();
                const auto seed = in.ConsumeIntegral<std::uint64_t>();
                trace ("repeat %d, seed %llu\n", (int) repeat, (unsigned long long) seed);
                p.setPluginParameter (slot::repeat, repeat ? 1.0f : 0.0f);
                p.setSeed (seed);
                // PATTERN, a pattern from a line of the fuzzer's with its hits' values (most do
                // not read), the one chosen.
                const bool patternOn = in.ConsumeBool();
                const auto line = in.ConsumeRandomLengthString (400);
                const auto index = in.ConsumeIntegralInRange (-1, 12);
                trace ("pattern %d, %d: %s\n", (int) patternOn, index, line.c_str());
                p.setPluginParameter (slot::pattern, patternOn ? 1.0f : 0.0f);
                if (const auto reading = readPatternLine (line); reading.pattern)
                    p.setPattern (index, *reading.pattern);
                p.choosePattern (index);
                break;
            }
            default: break;
        }
    }
    return 0;
}
