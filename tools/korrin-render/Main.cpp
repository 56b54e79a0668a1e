// korrin-render: the Korrin Drift processor, offline, on files.
#include "DemoLoop.h"
#include "PatternLine.h"
#include "RenderOptions.h"
#include "RenderPicture.h"

#include "FactoryPresets.h"

#include "StateFormat.h"
#include "VexiloProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <unistd.h>

using namespace korrin::render;

namespace
{
// Returns 1, so that a caller can report a problem and leave with a failing exit status in one
// statement.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "korrin-render: %s\n", message.toRawUTF8());
    return 1;
}

/** A host playing at a steady tempo from bar 1: its position at each block's start. */
struct PlayingTransport : juce::AudioPlayHead
{
    PlayingTransport (double bpm, double sampleRate) : tempo (bpm), rate (sampleRate) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setIsPlaying (true);
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / rate);
        // Quarter notes since the start: at 120 BPM and 48 kHz, sample 24000 is 0.5 s and gives
        // 1.0.
        info.setPpqPosition ((double) sample * tempo / (60.0 * rate));
        return info;
    }
    double tempo, rate;
    // The block loop must set this before each processBlock; getPosition reads it and does not
    // advance it.
    juce::int64 sample = 0;
};

// The audio to process and its rate. The default rate is the one the demo loop is made at; a
// file's own rate replaces it.
struct Input
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

// Gives the demo loop or the decoded file. On a problem it returns nothing and sets `error`; the
// checks run from missing file to unreadable to unknown format, so the message names the first
// cause that applies.
std::optional<Input> readInput (const RenderOptions& o, juce::AudioFormatManager& formats, juce::String& error)
{
    Input in;
    if (o.demo)
    {
        in.audio = makeDemoLoop (in.sampleRate);
        return in;
    }
    if (!o.input.existsAsFile())
    {
        error = "Input not found: " + o.input.getFullPathName();
        return {};
    }
    if (!o.input.hasReadAccess())
    {
        error = "Cannot read input: " + o.input.getFullPathName();
        return {};
    }
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.input));
    if (reader == nullptr)
    {
        error = "Unsupported format: " + o.input.getFileName();
        return {};
    }
    // The length is cast to int below, and render() adds the tail to it in int arithmetic.
    // Stopping at half the int range leaves as much again for the tail.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
    {
        error =
            reader->lengthInSamples <= 0 ? "Empty file: " + o.input.getFileName() : "Input too long: " + o.input.getFileName();
        return {};
    }
    in.sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    // One channel stays mono; a file with more than two channels is cut to its first two.
    in.audio.setSize (reader->numChannels >= 2 ? 2 : 1, (int) reader->lengthInSamples);
    in.audio.clear();
    reader->read (&in.audio, 0, in.audio.getNumSamples(), 0, true, true);
    return in;
}

/** The input as a host plays it from song sample `start`: a file from that sample on (a start
    past its end is refused), the demo loop from where the start falls in it, once round. */
bool fromStart (Input& in, juce::int64 start, bool loops, juce::String& error)
{
    const auto length = in.audio.getNumSamples();
    if (start <= 0)
        return true;
    if (!loops && start >= length)
    {
        error = "--start is past the input's end (" + juce::String ((double) length / in.sampleRate, 2) + " s)";
        return false;
    }
    const auto from = (int) (loops ? start % length : start);
    const auto kept = loops ? length : length - from;
    juce::AudioBuffer<float> played (in.audio.getNumChannels(), kept);
    for (int ch = 0; ch < played.getNumChannels(); ++ch)
        for (int i = 0; i < kept; ++i)
            played.setSample (ch, i, in.audio.getSample (ch, (from + i) % length));
    in.audio = std::move (played);
    return true;
}

// Loads a state file into the processor. Both failures return before setStateInformation, so the
// processor keeps its settings when the file cannot be read or is not recognised.
bool applyState (VexiloProcessor& p, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (!file.existsAsFile() || !file.loadFileAsData (bytes))
    {
        error = "Cannot read state: " + file.getFullPathName();
        return false;
    }
    const auto state = korrin::state::fromFileData (bytes);
    if (state.isEmpty())
    {
        error = "Not a saved state: " + file.getFullPathName();
        return false;
    }
    p.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

using TimedMidi = std::vector<std::pair<juce::int64, juce::MidiMessage>>;

bool collectMidi (const RenderOptions& o, double rate, TimedMidi& events, juce::String& error)
{
    for (auto t : o.noteTimes)
        events.emplace_back ((juce::int64) std::llround (t * rate), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    for (const auto& held : o.heldNotes)
    {
        events.emplace_back ((juce::int64) std::llround (held.seconds * rate),
                             juce::MidiMessage::noteOn (1, held.note, (juce::uint8) 100));
        events.emplace_back ((juce::int64) std::llround ((held.seconds + held.length) * rate),
                             juce::MidiMessage::noteOff (1, held.note));
    }

    if (o.midiFile)
    {
        juce::FileInputStream stream (*o.midiFile);
        juce::MidiFile midi;
        if (!stream.openedOk())
        {
            error = "Cannot read MIDI file: " + o.midiFile->getFullPathName();
            return false;
        }
        if (!midi.readFrom (stream, true))
        {
            error = "Cannot parse MIDI file: " + o.midiFile->getFullPathName();
            return false;
        }
        midi.convertTimestampTicksToSeconds();
        for (int track = 0; track < midi.getNumTracks(); ++track)
            for (const auto* holder : *midi.getTrack (track))
            {
                const auto& m = holder->message;
                const auto controller = m.isController() ? m.getControllerNumber() : -1;
                const auto wanted = m.isNoteOnOrOff() || m.isProgramChange() || controller == 1 || controller == 7 ||
                                    controller == 74 || controller == 120 || controller == 123;
                if (wanted)
                    events.emplace_back ((juce::int64) std::llround (m.getTimeStamp() * rate), m);
            }
    }
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// Writes 32-bit float or 24-bit samples and returns an empty string on success, else the message
// to show.
juce::String writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, bool asFloat)
{
    // Written beside the target and renamed over it only when complete.
    juce::TemporaryFile part (file);
    {
        auto stream = part.getFile().createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream == nullptr
                ? nullptr
                : wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), asFloat ? 32 : 24, {}, 0));
        if (writer == nullptr)
            return "Cannot write output: " + file.getFullPathName();
        // A writer that was created owns the stream and deletes it, so the unique_ptr must let go
        // here to avoid a double delete. When creation fails, the unique_ptr still owns it and
        // frees it.
        stream.release();
        if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || !writer->flush())
            return "Cannot write output: " + file.getFullPathName();
    }
    // The block above has ended, so the writer is destroyed and the file closed before it is moved
    // over the target.
    if (!part.overwriteTargetFileWithTemporary())
        return "Cannot write output: " + file.getFullPathName();
    return {};
}

/** Samples a fixed-point file cannot hold: beyond full scale (or not numbers). */
std::int64_t samplesOverFullScale (const juce::AudioBuffer<float>& audio)
{
    // The test below is a negated <= rather than a >, because every comparison with NaN is false:
    // negated, NaN is counted too. A sample of exactly 1.0 or -1.0 is not.
    std::int64_t count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += !(std::abs (audio.getSample (ch, i)) <= 1.0f);
    return count;
}

// Peak and RMS over the first `length` samples of all channels taken together. `length` must not
// exceed the buffer's.
juce::String levels (const juce::AudioBuffer<float>& audio, int length)
{
    double sum = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto v = audio.getSample (ch, i);
            sum += (double) v * v;
            peak = std::max (peak, std::abs (v));
        }
    // The floor of 1 gives an RMS of 0 for an empty buffer instead of dividing by zero.
    const auto rms = std::sqrt (sum / std::max (1, length * audio.getNumChannels()));
    // Zero has no logarithm and is shown as -inf; 0.5 gives -6.0.
    const auto db = [] (double v) { return v > 0.0 ? juce::String (20.0 * std::log10 (v), 1) : juce::String ("-inf"); };
    return "peak " + db (peak) + " dBFS, RMS " + db (rms) + " dBFS";
}

// Redraws one line in place: the carriage return goes back to its start and no newline follows.
// `fraction` must lie between 0 and 1, since a larger one makes width - filled negative and the
// cast to size_t huge. At 0.5 the bar has 20 marks and 20 dashes.
void showProgress (double fraction)
{
    constexpr int width = 40;
    const auto filled = (int) (fraction * width);
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), '-').c_str(), (int) (fraction * 100.0));
    std::fflush (stderr);
}

int listPresets()
{
    juce::String error;
    const auto presets = korrin::presets::factoryPresets (error);
    if (presets.empty())
        return fail (error);
    for (const auto& preset : presets)
    {
        std::printf ("%-20s %s\n%-20s %s\n", preset.name.toRawUTF8(), preset.description.toRawUTF8(), "",
                     preset.settingsText().toRawUTF8());
        // Its patterns as a --pattern line reads them, the one PATTERN plays marked.
        if (preset.patterns)
            for (int i = 0; i < korrin::PatternBank::numPatterns; ++i)
                if (const auto& pattern = preset.patterns->patterns[(size_t) i]; !pattern.isEmpty())
                    std::printf ("%-20s pattern %d%s: %s\n", "", i + 1, i == preset.patterns->chosen ? " (chosen)" : "",
                                 korrin::patternLine (pattern).c_str());
    }
    return 0;
}

/** The factory preset the options name; on a problem, nothing and `error` set. */
std::optional<korrin::presets::FactoryPreset> chosenPreset (const RenderOptions& o, juce::String& error)
{
    const auto presets = korrin::presets::factoryPresets (error);
    if (presets.empty())
        return {};
    if (const auto* preset = korrin::presets::findPreset (presets, *o.preset))
        return *preset;
    // An unknown name is answered with the names that would work.
    juce::StringArray names;
    for (const auto& preset : presets)
        names.add (preset.name);
    error = "Unknown preset: " + *o.preset + ". Factory presets: " + names.joinIntoString (", ");
    return {};
}

/** The host's beats and bars (four beats, the host's meter not being read) over a render of
    `seconds` from the song position it starts at, and where the chosen pattern's hits start
    while PATTERN is on; nothing without a tempo. */
korrin::render::TimelineMarks timelineMarks (const RenderOptions& o, const VexiloProcessor& processor, double seconds)
{
    korrin::render::TimelineMarks marks;
    if (!(o.tempo > 0.0))
        return marks;
    const auto secondsPerBeat = 60.0 / o.tempo;
    for (auto beat = (std::int64_t) std::ceil (o.startSeconds / secondsPerBeat);; ++beat)
    {
        const auto t = (double) beat * secondsPerBeat - o.startSeconds;
        if (t > seconds)
            break;
        (beat % 4 == 0 ? marks.bars : marks.beats).push_back (t);
    }
    if (processor.getPluginParameter (korrin::slot::pattern) < 0.5f)
        return marks;
    const auto pattern = processor.getPattern (processor.getChosenPattern());
    if (pattern.isEmpty() || !(pattern.stepPpq() > 0.0))
        return marks;
    const auto startPpq = o.startSeconds / secondsPerBeat;
    for (auto k = (std::int64_t) std::floor (startPpq / pattern.stepPpq()) - 1;; ++k)
    {
        const auto t = pattern.stepStartPpq (k) * secondsPerBeat - o.startSeconds;
        if (t > seconds)
            break;
        if (t >= 0.0 && pattern.lane[(size_t) (((k % pattern.steps) + pattern.steps) % pattern.steps)].startsHit())
            marks.hits.push_back (t);
    }
    return marks;
}

int render (RenderOptions o)
{
    auto processor = std::make_unique<VexiloProcessor>();
    juce::String error;
    std::optional<korrin::presets::FactoryPreset> preset;
    if (o.preset && !(preset = chosenPreset (o, error)))
        return fail (error);

    if (!o.demo && o.input.getFullPathName() == o.output.getFullPathName())
        return fail ("Input and output are the same file: " + o.output.getFullPathName());
    if (!o.output.getParentDirectory().isDirectory())
        return fail ("Cannot write output: " + o.output.getFullPathName() + " (no such folder)");
    if (o.output.isDirectory())
        return fail ("Cannot write output: " + o.output.getFullPathName() + " is a folder");

    auto input = readInput (o, processor->formatManager, error);
    if (!input)
        return fail (error);
    const auto startSample = (juce::int64) std::llround (o.startSeconds * input->sampleRate);
    if (!fromStart (*input, startSample, o.demo, error))
        return fail (error);
    const auto rate = input->sampleRate;
    const auto channels = input->audio.getNumChannels();
    const auto inputLength = input->audio.getNumSamples();
    const auto totalLength = inputLength + (int) std::llround (o.tailSeconds * rate);

    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (mono);
    }
    if (o.seed)
        processor->seedRandom (*o.seed); // the running generator, with REPEAT off
    if (preset)
    {
        const auto state = preset->stateBlob();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        // A STRETCHER preset is played with its button held: latch the engine it selects.
        if (preset->latch && o.latchEngine < 0)
            o.latchEngine = juce::jlimit (0, 5, (int) processor->getPluginParameter (korrin::slot::mode));
    }
    if (o.stateFile && !applyState (*processor, *o.stateFile, error))
        return fail (error);
    for (auto [slot, value] : o.parameters)
        processor->setPluginParameter (slot, value);
    if (o.seed)
        processor->setSeed ((std::uint64_t) *o.seed); // over a preset's or a state's
    if (o.pattern)
    {
        processor->setPattern (0, *o.pattern);
        processor->choosePattern (0);
        processor->setPluginParameter (korrin::slot::pattern, 1.0f);
    }
    if (o.freeze)
        processor->setPluginParameter (korrin::slot::freeze, 1.0f);

    TimedMidi midi;
    if (!collectMidi (o, rate, midi, error))
        return fail (error);
    // The song's times, from the start on: what came before it is not played.
    midi.erase (std::remove_if (midi.begin(), midi.end(), [startSample] (const auto& e) { return e.first < startSample; }),
                midi.end());
    for (auto& event : midi)
        event.first -= startSample;

    processor->prepareToPlay (rate, o.blockSize);
    if (o.sampleFile)
        if (const auto message = processor->loadSample (*o.sampleFile); message.isNotEmpty())
            return fail (message);

    PlayingTransport tempo (o.tempo, rate);
    if (o.tempo > 0.0)
        processor->setPlayHead (&tempo);
    if (o.syncIndex >= 0) // else a preset's or a state's division stands
        processor->tempoSyncIndex = o.syncIndex;
    if (o.latchEngine >= 0)
        processor->pressEngineButton (o.latchEngine, true); // held, as its lit button holds it

    juce::AudioBuffer<float> output (channels, totalLength);
    output.clear();
    for (int ch = 0; ch < channels; ++ch)
        output.copyFrom (ch, 0, input->audio, ch, 0, inputLength);

    const auto progress = !o.quiet && isatty (fileno (stderr)) != 0;
    const auto started = std::chrono::steady_clock::now();
    auto lastShown = started;
    size_t nextEvent = 0;
    juce::MidiBuffer events;
    auto timed = o.timedParameters;
    std::stable_sort (timed.begin(), timed.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    size_t nextTimed = 0;

    for (int start = 0; start < totalLength; start += o.blockSize)
    {
        const auto n = std::min (o.blockSize, totalLength - start);
        for (; nextTimed < timed.size() && std::llround (timed[nextTimed].seconds * rate) <= startSample + start; ++nextTimed)
            processor->setPluginParameter (timed[nextTimed].slot, timed[nextTimed].value);
        events.clear();
        while (nextEvent < midi.size() && midi[nextEvent].first < start + n)
        {
            events.addEvent (midi[nextEvent].second, (int) std::max<juce::int64> (0, midi[nextEvent].first - start));
            ++nextEvent;
        }
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start, n);
        tempo.sample = startSample + start;
        processor->processBlock (block, events);

        const auto now = std::chrono::steady_clock::now();
        if (progress && now - lastShown > std::chrono::milliseconds (100))
        {
            showProgress ((double) start / totalLength);
            lastShown = now;
        }
    }
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    if (progress)
        std::fprintf (stderr, "\r%60s\r", "");
    processor->releaseResources();
    processor->setPlayHead (nullptr);

    if (const auto message = writeWav (o.output, output, rate, o.floatOutput); message.isNotEmpty())
        return fail (message);
    if (const auto clipped = o.floatOutput ? 0 : samplesOverFullScale (output); clipped > 0)
        std::fprintf (stderr,
                      "korrin-render: %lld samples were over full scale and are clipped in the 24-bit file; --float keeps "
                      "them\n",
                      (long long) clipped);
    if (o.picture)
        if (const auto message = writePicture (*o.picture, input->audio, output, rate,
                                               "Korrin Drift: " + (o.demo ? juce::String ("demo loop") : o.input.getFileName()) +
                                                   (preset ? " through " + preset->name : juce::String()),
                                               timelineMarks (o, *processor, totalLength / rate));
            message.isNotEmpty())
            return fail (message);

    if (!o.quiet)
        std::fprintf (stderr, "Rendered %.2f s. Input %s. Output %s. %.0fx realtime.\n", totalLength / rate,
                      levels (input->audio, inputLength).toRawUTF8(), levels (output, totalLength).toRawUTF8(),
                      seconds > 0.0 ? totalLength / rate / seconds : 0.0);
    return 0;
}
/** Writes a sheet of rows and prints its path; 0, or 1 after saying why not. */
int saveSheet (const juce::File& picture, const juce::String& title, const std::vector<SheetRow>& rows, double rate)
{
    if (const auto message = writeSheet (picture, title, rows, rate); message.isNotEmpty())
        return fail (message);
    std::printf ("%s\n", picture.getFullPathName().toRawUTF8());
    return 0;
}

/** The demo loop through each factory preset, seeded alike, into folder/STEM.wav, and one
    picture comparing them. */
int renderPresetDemos (const juce::File& folder)
{
    juce::String error;
    const auto presets = korrin::presets::factoryPresets (error);
    if (presets.empty())
        return fail (error);
    if (!folder.createDirectory())
        return fail ("Cannot create " + folder.getFullPathName());

    std::vector<SheetRow> rows;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double rate = 48000.0;
    for (const auto& preset : presets)
    {
        // Each preset goes through render() with options filled in here, the same path a single
        // render from the command line takes. Seed, tail and tempo are equal for all, so the rows
        // differ by preset.
        RenderOptions o;
        o.demo = true;
        o.preset = preset.stem();
        o.output = folder.getChildFile (preset.stem() + ".wav");
        o.seed = 7;
        o.tailSeconds = 1.0;
        o.quiet = true;
        o.tempo = demoTempo; // a host playing the loop, so that presets on the grid lock to it
        if (preset.playsTheKeys())
            for (const auto& note : demoKeyNotes())
                o.heldNotes.push_back ({ note.seconds, note.length, note.note });
        // render() has already printed why. The run stops here, and files written for earlier
        // presets stay.
        if (render (o) != 0)
            return 1;
        // render() returns just a status, so the audio for the picture is read back from the file
        // it wrote.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.output));
        if (reader == nullptr)
            return fail ("Cannot read back " + o.output.getFullPathName());
        // The sheet takes one rate for all rows; that works because each row comes from the same
        // demo loop.
        rate = reader->sampleRate;
        SheetRow row{ preset.name,
                      preset.description,
                      juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples),
                      {},
                      {} };
        reader->read (&row.output, 0, row.output.getNumSamples(), 0, true, true);
        rows.push_back (std::move (row));
        std::printf ("%s\n", o.output.getFullPathName().toRawUTF8());
    }
    return saveSheet (folder.getChildFile ("presets.png"),
                      "Korrin Drift factory presets on the demo loop (waveform, spectrogram 30 Hz to 24 kHz)", rows, rate);
}
/** `audio` through a processor set up by `setUp`, in 512-sample blocks on a host playing at
    the demo's tempo. */
juce::AudioBuffer<float> processOnTransport (juce::AudioBuffer<float> audio, double rate,
                                             const std::function<void (VexiloProcessor&)>& setUp)
{
    // `audio` is a copy, processed in place and returned, so the caller's signal can be used again
    // for the next run. A new processor with a fixed seed each time makes two runs differ by what
    // `setUp` changes. `setUp` runs before prepareToPlay.
    auto p = std::make_unique<VexiloProcessor>();
    p->seedRandom (7);
    setUp (*p);
    p->prepareToPlay (rate, 512);
    PlayingTransport transport (demoTempo, rate);
    p->setPlayHead (&transport);
    juce::MidiBuffer none;
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        // The last block is cut to what is left: 96000 samples make 187 full blocks and one of
        // 256.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        std::min (512, audio.getNumSamples() - start));
        transport.sample = start;
        p->processBlock (block, none);
    }
    // `transport` is local, so the processor must drop its pointer to it first.
    p->setPlayHead (nullptr);
    return audio;
}

/** The README's picture of the glitch timing settings: GATER on a sine with hard and with
    soft edges, and STUTTER's random events off and on the host's sixteenth grid. */
int renderFigures (const juce::File& folder)
{
    using namespace korrin;
    if (!folder.createDirectory())
        return fail ("Cannot create " + folder.getFullPathName());
    constexpr double rate = 48000.0;
    const auto two = (int) (2 * rate);
    std::vector<SheetRow> rows;

    // The sine peaks at 0.316, about -10 dBFS.
    juce::AudioBuffer<float> sine (2, two);
    for (int i = 0; i < two; ++i)
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, 0.316f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    for (const float smooth : { 0.0f, 5.0f })
        rows.push_back ({ "GATER, SMOOTH " + juce::String (smooth) + " ms",
                          "A 220 Hz sine, GATER held at amount 1, rate 0.5" +
                              juce::String (smooth > 0.0f ? ": soft edges." : ": every step clicks."),
                          processOnTransport (sine, rate,
                                              [smooth] (VexiloProcessor& p)
                                              {
                                                  p.setPluginParameter (slot::mode, gaterEngine);
                                                  p.setPluginParameter (slot::amount, 1.0f);
                                                  p.setPluginParameter (slot::rate, 0.5f);
                                                  p.setPluginParameter (slot::freeze, 1.0f);
                                                  p.setPluginParameter (slot::smooth, smooth);
                                              }),
                          {},
                          {} });

    juce::AudioBuffer<float> loop (2, two);
    loop.makeCopyOf (makeDemoLoop (rate));
    // makeCopyOf has grown the buffer to the whole 8 s loop; this cuts it to its first 2 s, one
    // bar, and `true` keeps the samples.
    loop.setSize (2, two, true);
    // Builds the set-up function for one run. The inner lambda captures by value because it is
    // called after this one has returned and its arguments are gone.
    const auto stutter = [] (bool autoTrigger, bool grid)
    {
        return [=] (VexiloProcessor& p)
        {
            p.setPluginParameter (slot::amount, 0.6f);
            p.setPluginParameter (slot::autoTrigger, autoTrigger ? 1.0f : 0.0f);
            p.setPluginParameter (slot::grid, grid ? 1.0f : 0.0f);
            p.tempoSyncIndex = 3; // sixteenths
        };
    };
    // At 120 BPM a beat is 0.5 s and a sixteenth 0.125 s, giving 16 lines from 0 to 1.875 s. 0.125
    // is exact in binary, so the sum reaches 2.0 exactly and adds no extra line.
    std::vector<double> sixteenths;
    for (double t = 0.0; t < 2.0; t += 0.125)
        sixteenths.push_back (t);
    for (const bool grid : { false, true })
    {
        // The reference for finding events: same signal, seed and grid setting, with the automatic
        // trigger off.
        const auto dry = processOnTransport (loop, rate, stutter (false, grid));
        SheetRow row{ grid ? "STUTTER on the grid" : "STUTTER, free timing",
                      grid ? "Events start on the host's sixteenth lines and replay the sixteenth just played."
                           : "The same chance per second, drawn every sample: events start anywhere.",
                      processOnTransport (loop, rate, stutter (true, grid)),
                      sixteenths,
                      {} };
        // A tick goes where the left channel differs from the reference and the sample before it
        // did not: equal at 5999 and different at 6000 gives a tick at 0.125 s. The first sample
        // has no predecessor, so a difference there counts by itself.
        for (int i = 0; i < two; ++i) // the ticks: where an event starts changing the output
            if (row.output.getSample (0, i) != dry.getSample (0, i) &&
                (i == 0 || row.output.getSample (0, i - 1) == dry.getSample (0, i - 1)))
                row.ticks.push_back (i / rate);
        rows.push_back (std::move (row));
    }
    return saveSheet (folder.getChildFile ("glitch-timing.png"),
                      "Tight glitches: SMOOTH on GATER's edges, and GRID on STUTTER's events (120 BPM, sixteenths)", rows, rate);
}

} // namespace

// Parses the options and hands over to one mode. If several are given, the first in the order
// below runs: help, preset list, preset demos, figures, then a single render.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseOptions (args, error);
    if (!options)
        return fail (error);
    if (options->help)
    {
        std::printf ("%s", usage().toRawUTF8());
        return 0;
    }

    // Stays alive until main returns, so JUCE is initialised for all the modes below. Help and
    // option errors have returned by now without needing it.
    const juce::ScopedJuceInitialiser_GUI juce;
    if (options->listPresets)
        return listPresets();
    if (options->presetDemos)
        return renderPresetDemos (*options->presetDemos);
    if (options->figures)
        return renderFigures (*options->figures);
    return render (*options);
}
