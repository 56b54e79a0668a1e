// Runs the built korrin-render binary the way a user or a CI job would.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <complex>

namespace
{
// The tests drive the renderer as a separate process and judge it by its exit code, its printed
// text and the files it leaves in a temporary folder. Inputs come from formulas, so expected
// samples can be recomputed or read back. Event timing is found by comparing a render with its
// input or with a second render that differs in one setting, then checking where the changed
// samples begin and end. Float output matters there, because those comparisons are exact.
struct Result
{
    int exitCode;
    juce::String output; // stdout and stderr
};

Result run (juce::StringArray args)
{
    // The arguments are taken by value so that the program's path can go in front without touching
    // the caller's list.
    args.insert (0, KORRIN_RENDER_BINARY);
    juce::ChildProcess process;
    if (!process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    // Read before waiting: this drains the pipe until the child closes it, whereas a child with
    // much to print could block on a full pipe if the wait came first. The exit code is asked for
    // last, once the process has ended.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

struct RenderTool : ::testing::Test
{
    // Only the unique name is used, and SetUp makes a folder of it. Each test gets a new fixture,
    // so file names can repeat from test to test.
    juce::TemporaryFile folderName;
    juce::File dir;

    void SetUp() override
    {
        dir = folderName.getFile();
        dir.createDirectory();
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File path (const juce::String& name) const { return dir.getChildFile (name); }

    juce::File writeWav (const juce::String& name, int channels, int length, double rate, std::function<float (int, int)> value)
    {
        const auto file = path (name);
        file.deleteFile(); // a file stream writes over an old file without cutting it short
        juce::AudioBuffer<float> audio (channels, length);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, i, value (ch, i));
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, length);
        return file;
    }

    // The reader takes over the released stream and closes it on return, which lets a later render
    // write to the same path. A file that cannot be opened is not handled, so check the exit code
    // first where a render may fail.
    juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (rate != nullptr)
            *rate = reader->sampleRate;
        return audio;
    }

    /** `in` rendered with `args` to a float file `out` in the folder, read back. */
    juce::AudioBuffer<float> render (const juce::File& in, const juce::String& out, const juce::StringArray& args)
    {
        // Float output keeps untouched samples bit for bit, so callers can compare with == instead
        // of a tolerance.
        juce::StringArray all{ in.getFullPathName(), path (out).getFullPathName(), "--float", "--quiet" };
        all.addArray (args);
        const auto result = run (all);
        // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readWav (path (out));
    }

    /** A MIDI file at 120 BPM, 960 ticks per quarter note, holding one note. */
    juce::File writeNote (const juce::String& name, int note, double onTick, double offTick)
    {
        juce::MidiMessageSequence track;
        // 500000 microseconds per quarter note make one tick 1 / 1920 s: tick 960 is 0.5 s and
        // tick 2500 about 1.302 s. The tests turn ticks into sample positions with this ratio.
        track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), onTick);
        track.addEvent (juce::MidiMessage::noteOff (1, note), offTick);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        juce::FileOutputStream stream (path (name));
        EXPECT_TRUE (midi.writeTo (stream));
        return path (name);
    }

    bool onlyTheseFiles (std::initializer_list<juce::String> names)
    {
        const auto files = dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        return files.size() == (int) names.size();
    }
};

float noise (int ch, int i)
{
    // A pure function of channel and index, so tests call it again to get the expected sample. The
    // channel shifts the phase, which makes left and right differ and would expose a swap. Values
    // stay within 0.5 of zero.
    return 0.5f * std::sin ((float) i * 0.37f + (float) ch) * std::cos ((float) i * 0.011f);
}
} // namespace

TEST_F (RenderTool, BadInputGivesOneLineAndNoOutput)
{
    const auto in = writeWav ("in.wav", 2, 4800, 48000, noise);
    path ("text.wav").replaceWithText ("not audio");
    path ("bad.mid").replaceWithText ("not midi either");
    const auto out = path ("out.wav").getFullPathName();
    const auto inPath = in.getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    const std::vector<Case> cases{
        { { path ("missing.wav").getFullPathName(), out }, "Input not found" },
        { { path ("text.wav").getFullPathName(), out }, "Unsupported format: text.wav" },
        { { inPath, out, "--set", "wobble=1" }, "Unknown parameter: wobble" },
        { { inPath, out, "--set", "amount=lots" }, "Not a number for amount: lots" },
        { { inPath, out, "--latch", "WARBLER" }, "Unknown engine: WARBLER" },
        { { inPath, out, "--tempo", "120", "--sync", "1/3" }, "Unknown division: 1/3" },
        { { inPath, out, "--set", "lfosync=1/5" }, "Not a note length for lfosync: 1/5" },
        { { inPath, out, "--set", "pansync=fast" }, "Not a note length for pansync: fast" },
        { { inPath, out, "--midi", path ("bad.mid").getFullPathName() }, "Cannot parse MIDI file" },
        { { inPath, path ("no/such/folder/out.wav").getFullPathName() }, "Cannot write output" },
        { { inPath, inPath }, "Input and output are the same file" },
        { { inPath, out, "--sample", path ("text.wav").getFullPathName() }, "Unsupported format: text.wav" },
        { { inPath, out, "--bogus" }, "Unknown option: --bogus" },
        { { inPath, out, "--start", "1" }, "--start needs --tempo" },
        { { inPath, out, "--tempo", "120", "--start", "0.5" }, "--start is past the input's end (0.10 s)" },
        { { inPath, out, "--tempo", "120", "--start", "-2" }, "Not a start time" },
        { { inPath, out, "--tempo", "120", "--pattern", "lane=-S" }, "Not a pattern: lane: step 1 is '-'" },
        { { inPath, out, "--tempo", "120", "--pattern", "lane=S-.. repeat=9..." }, "Not a pattern: repeat: step 1 is '9'" },
        { { inPath, out, "--tempo", "120", "--pattern", "lane=S-.. lock=1:mode=2" }, "\"mode\" cannot be locked" },
        { { inPath, out, "--tempo", "120", "--pattern", "lane=S-.. lock=1:amount=0.5" }, "a hit's intensity is its AMOUNT" },
        { { inPath, out, "--pattern", "lane=S" }, "--pattern needs --tempo" },
    };
    const auto inputBytes = in.loadFileAsString();
    for (const auto& c : cases)
    {
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0) << c.message;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << result.output; // one line
        EXPECT_FALSE (path ("out.wav").exists()) << c.message;
        EXPECT_TRUE (onlyTheseFiles ({ "in.wav", "text.wav", "bad.mid" })) << c.message;
        EXPECT_EQ (in.loadFileAsString(), inputBytes) << c.message;
    }
}

TEST_F (RenderTool, DemoWithASeedRendersTheSameBytesTwice)
{
    const juce::StringArray common{ "--seed", "3",          "--notes", "0,0.5,1",  "--set",  "mode=SCATTER",
                                    "--set",  "amount=0.7", "--set",   "gmix=0.4", "--quiet" };
    auto first = common, second = common;
    // Inserting at the front twice reverses the order: the command line reads --demo, then the
    // output path, then the shared options.
    first.insert (0, path ("a.wav").getFullPathName());
    first.insert (0, "--demo");
    second.insert (0, path ("b.wav").getFullPathName());
    second.insert (0, "--demo");
    ASSERT_EQ (run (first).exitCode, 0);
    ASSERT_EQ (run (second).exitCode, 0);
    juce::MemoryBlock a, b;
    path ("a.wav").loadFileAsData (a);
    path ("b.wav").loadFileAsData (b);
    // Guards the comparison below, since two missing or empty files would also be equal.
    EXPECT_GT (a.getSize(), 100000u);
    EXPECT_TRUE (a == b);
}

TEST_F (RenderTool, DefaultSettingsReturnTheInputPlusTheTail)
{
    const auto in = writeWav ("in.wav", 2, 10000, 44100, noise);
    // Run without --quiet because the printed summary is checked as well. A tail of 0.5 s at 44100
    // Hz adds 22050 samples to the 10000 of the input.
    const auto result = run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--tail", "0.5", "--png",
                               path ("out.png").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("realtime")) << result.output;
    double rate = 0.0;
    const auto out = readWav (path ("out.wav"), &rate);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (out.getNumChannels(), 2);
    // ASSERT, because the loops below index by this length.
    ASSERT_EQ (out.getNumSamples(), 10000 + 22050);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Two 24-bit steps of room: the input was rounded when it was written and the output is
        // rounded again. The tail has no such allowance and must be exactly zero.
        for (int i = 0; i < 10000; ++i)
            ASSERT_NEAR (out.getSample (ch, i), noise (ch, i), 2.0f / 8388608.0f) << i;
        EXPECT_EQ (out.getMagnitude (ch, 10000, 22050), 0.0f);
    }
    EXPECT_TRUE (juce::PNGImageFormat().loadFrom (path ("out.png")).isValid());
}

TEST_F (RenderTool, ThePictureMarksBeatsBarsAndHitsAndDivisionsReadEitherWay)
{
    // Silence from 0.5 s into a song at 120 BPM (the input read from there: 4 s rendered), a
    // pattern of eighths (written /8 and in lower case): hits at song times 1 and 3 (C) and 2
    // and 4 (S), so at 0.5, 1.5, 2.5 and 3.5 s into the render; bars at song times 2 and 4.
    const auto in = writeWav ("silence.wav", 2, 9 * 24000, 48000, [] (int, int) { return 0.0f; });
    const auto result =
        run ({ in.getFullPathName(), path ("p.wav").getFullPathName(), "--tempo", "120", "--start", "0.5", "--pattern",
               "steps=8 size=/8 lane=s...c...", "--png", path ("p.png").getFullPathName(), "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto image = juce::PNGImageFormat().loadFrom (path ("p.png"));
    ASSERT_TRUE (image.isValid());
    // The picture's output waveform spans x 20 to 1380 from y 250, the input's from y 50.
    const auto x = [] (double seconds) { return 20 + (int) (seconds / 4.0 * 1360.0); };
    const auto isHit = [&] (double t) { return image.getPixelAt (x (t), 253).getRed() > 200; };
    for (const double t : { 0.5, 1.5, 2.5, 3.5 })
        EXPECT_TRUE (isHit (t)) << t;
    for (const double t : { 1.0, 2.0, 3.0, 0.8 })
        EXPECT_FALSE (isHit (t)) << t;
    const auto brightness = [&] (double t) { return image.getPixelAt (x (t), 90).getBrightness(); };
    EXPECT_GT (brightness (1.5), brightness (1.0) + 0.05f);  // a bar against a beat
    EXPECT_GT (brightness (1.0), brightness (1.25) + 0.02f); // a beat against nothing

    // A division as /8 or 1/8, /16 or 1/16, /32 or 1/32: the same render (of noise, whose
    // events show), and not that of the next division.
    const auto noisy = writeWav ("noise.wav", 2, 2 * 48000, 48000, noise);
    juce::MemoryBlock previous;
    for (const auto& [a, b] : { std::pair{ "/8", "1/8" }, { "1/16", "/16" }, { "1/32", "/32" } })
    {
        for (const auto* division : { a, b })
            ASSERT_EQ (run ({ noisy.getFullPathName(),
                              path (juce::String ("sync") + (division == a ? "a" : "b") + ".wav").getFullPathName(), "--tempo",
                              "120", "--sync", division, "--set", "grid=1", "--set", "autotrigger=1", "--set", "amount=0.6",
                              "--seed", "2", "--quiet" })
                           .exitCode,
                       0)
                << division;
        juce::MemoryBlock first, second;
        path ("synca.wav").loadFileAsData (first);
        path ("syncb.wav").loadFileAsData (second);
        EXPECT_TRUE (first == second) << a << " and " << b;
        EXPECT_FALSE (first == previous) << a;
        previous = first;
    }
}

TEST_F (RenderTool, MonoStaysMonoAndFloatIsFloat)
{
    const auto in = writeWav ("mono.wav", 1, 3000, 48000, noise);
    ASSERT_EQ (run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--float", "--quiet" }).exitCode, 0);
    juce::WavAudioFormat wav;
    // Opened directly rather than with readWav, which gives back only samples and rate and would
    // hide the bit depth and the sample format.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (path ("out.wav").createInputStream().release(), true));
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
}

TEST_F (RenderTool, SaysWhatA24BitFileClipsAndFloatKeepsIt)
{
    // MASTER +20 dB on a tone at half scale: every peak beyond full scale.
    const auto in = writeWav ("loud.wav", 2, 4800, 48000, [] (int, int i) { return 0.5f * std::sin ((float) i * 0.05f); });
    // A gain of 10 takes the 0.5 peak to 5.0. Samples pass full scale wherever the sine exceeds
    // 0.2, about 87 percent of the time, or some 4185 of the 4800 in each channel, hence the bound
    // of 4000 below.
    const auto fixed = run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--set", "gain=20", "--quiet" });
    ASSERT_EQ (fixed.exitCode, 0) << fixed.output;
    const auto loud = readWav (path ("out.wav"), nullptr);
    EXPECT_LE (loud.getMagnitude (0, loud.getNumSamples()), 1.0f);
    EXPECT_TRUE (fixed.output.contains ("samples were over full scale and are clipped in the 24-bit file; --float keeps them"))
        << fixed.output;
    // Reads the number that follows the program's name in the message; text without one reads as 0
    // and fails.
    EXPECT_TRUE (fixed.output.fromFirstOccurrenceOf ("korrin-render: ", false, false).getLargeIntValue() > 4000);

    const auto floating =
        run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--set", "gain=20", "--float", "--quiet" });
    ASSERT_EQ (floating.exitCode, 0);
    EXPECT_FALSE (floating.output.contains ("clipped"));
    const auto kept = readWav (path ("out.wav"), nullptr);
    // The second run writes to the same path. A level above 4 can only come from it, as the first
    // file was held to 1.
    EXPECT_GT (kept.getMagnitude (0, kept.getNumSamples()), 4.0f);
}

TEST_F (RenderTool, MidiNoteStartsAnEventAtItsTime)
{
    // One note at 0.5 s (beat 1).
    writeNote ("note.mid", 64, 960.0, 1200.0);

    const auto in = writeWav ("in.wav", 2, 48000, 48000, noise);
    const auto result =
        run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--midi", path ("note.mid").getFullPathName(), "--set",
               "mode=CRUSH", "--set", "amount=1", "--block", "64", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto out = readWav (path ("out.wav"));
    // Stays -1 when nothing changed, which then fails the comparison. The threshold of 1e-5 lies
    // far above a 24-bit step of about 1.2e-7, so rounding in the dry part is not taken for the
    // event.
    int firstDifference = -1;
    for (int i = 0; i < out.getNumSamples() && firstDifference < 0; ++i)
        if (std::abs (out.getSample (0, i) - noise (0, i)) > 1e-5f)
            firstDifference = i;
    // The event starts at the first sample of the block holding the note.
    EXPECT_EQ (firstDifference, 24000 / 64 * 64);
}

TEST_F (RenderTool, FactoryPresetsListRenderAndTakeSettingsOnTop)
{
    const auto list = run ({ "--list-presets" });
    EXPECT_EQ (list.exitCode, 0);
    for (const auto* name : { "Beat Loop", "Fifth Harmony", "Slow Motion", "Grain Cloud" })
        EXPECT_TRUE (list.output.contains (name)) << name;
    EXPECT_TRUE (list.output.contains ("mode=STUTTER amount=1 rate=2 autotrigger=1"));
    // A preset's patterns, as --pattern reads them.
    EXPECT_TRUE (list.output.contains ("pattern 1 (chosen): steps=4 size=1/4 swing=50 lane=...T")) << list.output;
    EXPECT_TRUE (
        list.output.contains ("pattern 1 (chosen): steps=16 size=/16 swing=50 lane=S-..C.G-S-..X.G. repeat=2.....2.4.....2."))
        << list.output;

    const auto unknown = run ({ "--demo", path ("x.wav").getFullPathName(), "--preset", "No Such Sound" });
    EXPECT_NE (unknown.exitCode, 0);
    EXPECT_TRUE (unknown.output.contains ("Unknown preset: No Such Sound")) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("Beat Loop")) << unknown.output;
    EXPECT_FALSE (path ("x.wav").exists());

    // --set applies on top of the preset: the deterministic pitch preset, 6 dB down.
    ASSERT_EQ (run ({ "--demo", path ("a.wav").getFullPathName(), "--preset", "fifth-harmony", "--quiet" }).exitCode, 0);
    ASSERT_EQ (
        run ({ "--demo", path ("b.wav").getFullPathName(), "--preset", "Fifth Harmony", "--set", "gain=-2", "--quiet" }).exitCode,
        0);
    const auto a = readWav (path ("a.wav")), b = readWav (path ("b.wav"));
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    EXPECT_NEAR (20.0 * std::log10 (b.getRMSLevel (0, 0, b.getNumSamples()) / a.getRMSLevel (0, 0, a.getNumSamples())), -6.0,
                 0.01);
}

TEST_F (RenderTool, GridPutsEventsOnTheLinesAndKeysPlayFromAMidiFile)
{
    // 120 BPM in sixteenths at 48 kHz: a line every 6000 samples from the render's start.
    constexpr int line = 6000;
    const auto in = writeWav ("in.wav", 2, 4 * 48000, 48000, noise);
    // Both renders of a pair get the same seed, tempo and grid settings, so the extra options are
    // the only cause of a difference between them.
    const auto renderGrid = [&] (const juce::String& name, juce::StringArray extra)
    {
        extra.addArray ({ "--tempo", "120", "--sync", "/16", "--set", "grid=1", "--set", "amount=0.5", "--seed", "3" });
        return render (in, name, extra);
    };
    // Lists the changed left-channel samples in ascending order, compared exactly. It indexes both
    // buffers by the first one's length, so the renders must be equally long.
    const auto differences = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        std::vector<int> changed;
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (0, i) != b.getSample (0, i))
                changed.push_back (i);
        return changed;
    };

    // A line every 6000 samples falls on a block boundary with blocks of 500 but often inside a
    // block with 64, 512 or 2048, so events must be able to start in the middle of a block.
    for (const auto* block : { "64", "500", "512", "2048" })
    {
        const auto dry = renderGrid ("dry.wav", { "--block", block });
        const auto wet = renderGrid ("wet.wav", { "--block", block, "--set", "autotrigger=1" });
        const auto changed = differences (dry, wet);
        int starts = 0;
        // From the second line on: an event on the first replays the empty history, which
        // starts as the input does, at 0.
        for (size_t k = 0; k < changed.size(); ++k)
            if (changed[k] >= line && (k == 0 || changed[k - 1] != changed[k] - 1))
            {
                EXPECT_EQ (changed[k] % line, 0) << "an event at " << changed[k] << ", blocks of " << block;
                ++starts;
            }
        // Without this, a render with no events would pass, as the loop would have nothing to
        // check.
        EXPECT_GE (starts, 3) << "blocks of " << block;
    }

    // The CRUSH key (37), held from just after beat 2 to beat 3: its event waits for the next
    // sixteenth and ends at the note-off.
    writeNote ("keys.mid", 37, 965.0, 1920.0);
    // keys=1 is set in the dry render too, which leaves the MIDI file as the only difference. Tick
    // 965 is sample 24125, so the next line is 30000; the note-off at tick 1920 is sample 48000,
    // so 47999 is the last changed one.
    const auto dry = renderGrid ("dry.wav", { "--set", "keys=1" });
    const auto played = renderGrid ("keys.wav", { "--set", "keys=1", "--midi", path ("keys.mid").getFullPathName() });
    const auto changed = differences (dry, played);
    ASSERT_FALSE (changed.empty());
    EXPECT_EQ (changed.front(), 24000 + line);
    EXPECT_EQ (changed.back(), 48000 - 1);
}

namespace
{
/** The runs of samples where `out` differs from `in` on the left channel, [start, end), with
    gaps of a few samples closed (a crushed sample can equal its input by chance). */
std::vector<std::pair<int, int>> changedRuns (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    std::vector<std::pair<int, int>> runs;
    // A render may carry a tail beyond its input; samples with no counterpart in the input are
    // left out.
    const auto n = std::min (in.getNumSamples(), out.getNumSamples());
    for (int i = 0; i < n; ++i)
    {
        if (in.getSample (0, i) == out.getSample (0, i))
            continue;
        // Ends are exclusive, so the subtraction counts the equal samples in between. Changes at
        // 100 and 110 leave 9 and become one run, [100, 111); with changes at 100 and 118 there
        // are 17, and a second run starts.
        if (!runs.empty() && i - runs.back().second <= 16)
            runs.back().second = i + 1;
        else
            runs.push_back ({ i, i + 1 });
    }
    return runs;
}
} // namespace

TEST_F (RenderTool, GridHoldsAtEveryTempoAndDivision)
{
    // Sixteen seconds through the renderer's transport, CRUSH at AMOUNT 0.7: on the grid the
    // auto-trigger's events start and end on lines (whole divisions) at every tempo and
    // division, about as often as in free timing; a note and a key wait for their line. At
    // 48 kHz every tempo in blocks of 64, 500 and 2048; at 44.1 and 96 kHz the slowest, a
    // middle and the fastest tempo in blocks of 500.
    const struct
    {
        double rate;
        std::vector<int> tempos;
        std::vector<const char*> blocks;
    } rates[] = { { 48000.0, { 40, 60, 90, 100, 120, 140, 174, 300 }, { "64", "500", "2048" } },
                  { 44100.0, { 40, 120, 300 }, { "500" } },
                  { 96000.0, { 40, 120, 300 }, { "500" } } };
    const struct
    {
        const char* name;
        // Length of one division in quarter notes; times 60 / BPM it gives seconds. A 1/4 at 120
        // BPM is 0.5 s, or 24000 samples at 48 kHz.
        double quarters;
    } divisions[] = { { "1/2", 2.0 }, { "1/4", 1.0 }, { "1/8", 0.5 }, { "/16", 0.25 }, { "/32", 0.125 } };
    writeNote ("key.mid", 37, 2500.0, 9000.0); // CRUSH's key, from 2500 / 1920 s to 4.6875 s
    int freeEvents = 0, gridEvents = 0;
    for (const auto& r : rates)
    {
        const auto rate = r.rate;
        const auto length = 16 * (int) rate;
        const auto at = [rate] (double seconds) { return (int) std::llround (seconds * rate); };
        // Never 0, which CRUSH would keep.
        // A file of its own each: writeWav appends to a file already there.
        const auto in =
            writeWav ("in-" + juce::String (rate) + ".wav", 2, length, rate, [] (int ch, int i) { return 0.1f + noise (ch, i); });
        // Read back instead of recomputed, because changedRuns compares exactly: against the
        // unrounded formula nearly every sample would count as changed.
        const auto input = readWav (in);
        // Every render overwrites the same out.wav, which is fine because only the runs are kept.
        // The fixed seed makes the free and the grid render of a cell comparable.
        const auto renderAt = [&] (int bpm, const char* division, juce::StringArray extra)
        {
            extra.addArray ({ "--tempo", juce::String (bpm), "--sync", division, "--set", "mode=CRUSH", "--set", "amount=0.7",
                              "--seed", "5" });
            return changedRuns (input, render (in, "out.wav", extra));
        };
        for (const auto bpm : r.tempos)
            for (const auto& d : divisions)
            {
                // Line k as the plug-in works it out, to the same rounding (at 44.1 kHz
                // and 300 BPM a /32 is 1102.5 samples).
                const auto lineSample = [&] (std::int64_t k)
                { return (int) std::llround ((double) k * d.quarters * 60.0 / bpm * rate); };
                const auto lineAtOrAfter = [&] (int sample)
                {
                    auto k = (std::int64_t) std::floor (sample / (d.quarters * 60.0 / bpm * rate)) - 1;
                    while (lineSample (k) < sample)
                        ++k;
                    return lineSample (k);
                };
                // An event still sounding when the input runs out is cut there, and 16 s is not a
                // whole number of divisions at every tempo, so the end of the input counts as a
                // line.
                const auto onLine = [&] (int sample) { return sample == length || lineAtOrAfter (sample) == sample; };
                const auto where = juce::String (rate) + " Hz, " + juce::String (bpm) + " BPM, " + d.name;

                // Rendered once per tempo and division, with the default block size, as the
                // yardstick for how many events to expect.
                const auto free = renderAt (bpm, d.name, { "--set", "autotrigger=1" });
                for (const auto* block : r.blocks)
                {
                    const auto runs = renderAt (bpm, d.name, { "--set", "autotrigger=1", "--set", "grid=1", "--block", block });
                    // At least a third of the free count and never less than one: 10 free events
                    // ask for 3 on the grid, and 2 still ask for 1.
                    EXPECT_GE (runs.size(), std::max<size_t> (1, free.size() / 3)) << where << ", blocks of " << block;
                    for (const auto& [start, end] : runs)
                        EXPECT_TRUE (onLine (start) && onLine (end))
                            << where << ", blocks of " << block << ": an event from " << start << " to " << end;
                    // Restricted to one block size so that each free render is added once and the
                    // two printed totals cover the same cells.
                    if (rate == 48000.0 && juce::String (block) == "500")
                    {
                        freeEvents += (int) free.size();
                        gridEvents += (int) runs.size();
                    }
                }

                // At 48 kHz the note falls on sample 62400. With 1/4 at 120 BPM the lines around
                // it are 48000 and 72000, so the event must start at 72000.
                const auto note =
                    renderAt (bpm, d.name, { "--set", "grid=1", "--set", "exact=1", "--notes", "1.3", "--block", "500" });
                EXPECT_FALSE (note.empty()) << where << ": a note at 1.3 s started nothing";
                // EXPECT with a guard rather than ASSERT: an empty result is reported and the rest
                // of the table still runs, without calling front on an empty vector.
                if (!note.empty())
                {
                    EXPECT_EQ (note.front().first, lineAtOrAfter (at (1.3))) << where << ": a note at 1.3 s";
                    EXPECT_TRUE (onLine (note.front().second)) << where << ": it ends at " << note.front().second;
                }

                // The key is held long enough for the widest spacing: 1/2 at 40 BPM has a line
                // every 3 s, and 3 s lies between key down at 1.302 s and key up at 4.6875 s.
                const auto key = renderAt (
                    bpm, d.name,
                    { "--set", "grid=1", "--set", "keys=1", "--midi", path ("key.mid").getFullPathName(), "--block", "500" });
                EXPECT_FALSE (key.empty()) << where << ": a key down started nothing";
                if (!key.empty())
                {
                    EXPECT_EQ (key.front().first, lineAtOrAfter (at (2500.0 / 1920.0))) << where << ": its key down";
                    // Only the start waits for a line. The release takes effect at its own sample,
                    // 225000 at 48 kHz, whether or not a line is there.
                    EXPECT_EQ (key.back().second, at (4.6875)) << where << ": its key up";
                }
            }
    }
    std::printf ("events at 48 kHz, blocks of 500, over the table: %d in free timing, %d on the grid\n", freeEvents, gridEvents);
}

TEST_F (RenderTool, ARenderFromMidSongIsTheSameAsPlayingThroughWithRepeat)
{
    // 24 s of input through presets that draw, with REPEAT and one seed: from the top in
    // blocks of 64, and from 16 s in blocks of 2048 with notes before the start skipped and
    // a change of AMOUNT at 17 s. After 3 s (what the chain remembers) the two are the same
    // samples; without REPEAT they are not.
    constexpr int rate = 48000;
    const auto in =
        writeWav ("in.wav", 2, 24 * rate, rate, [] (int ch, int i) { return noise (ch, i) * (i % 24000 < 6000 ? 1.0f : 0.2f); });
    for (const auto* preset : { "Scatter Shards", "Beat Loop" })
        for (const bool repeat : { true, false })
        {
            const juce::StringArray common{ "--preset",      preset,    "--tempo",
                                            "120",           "--seed",  "41",
                                            "--notes",       "2,17.25", "--at",
                                            "17:amount=0.8", "--set",   repeat ? "repeat=1" : "repeat=0",
                                            "--set",         "exact=1", "--quiet" };
            juce::StringArray whole{ in.getFullPathName(), path ("whole.wav").getFullPathName(), "--block", "64" },
                later{ in.getFullPathName(), path ("later.wav").getFullPathName(), "--block", "2048", "--start", "16" };
            whole.addArray (common);
            later.addArray (common);
            ASSERT_EQ (run (whole).exitCode, 0);
            ASSERT_EQ (run (later).exitCode, 0);
            const auto a = readWav (path ("whole.wav")), b = readWav (path ("later.wav"));
            ASSERT_EQ (b.getNumSamples(), 8 * rate);
            auto differing = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 3 * rate; i < b.getNumSamples(); ++i)
                    differing += a.getSample (ch, 16 * rate + i) != b.getSample (ch, i) ? 1 : 0;
            if (repeat)
                EXPECT_EQ (differing, 0) << preset;
            else
                EXPECT_GT (differing, rate) << preset;
        }
}

TEST_F (RenderTool, APatternPlaysItsHitsOnTheirStepsFromAnyStart)
{
    // A constant that no step of CRUSH holds, so every sample of a hit shows. Nine steps, so
    // a pass starts on the first and on the second step of a swung pair in turn: hits of two
    // steps and of one, starting on straight and on swung steps. Every size, straight and
    // triplet, with every tempo, swing, block size and rate among them.
    const struct
    {
        const char* size;
        double bpm;
        int swing, block, rate;
    } renders[] = {
        { "1/1", 174, 50, 64, 48000 },  { "1/1T", 300, 66, 500, 44100 }, { "1/2", 120, 66, 2048, 48000 },
        { "1/2T", 90, 50, 64, 44100 },  { "1/4", 40, 50, 500, 48000 },   { "1/4T", 174, 66, 2048, 44100 },
        { "1/8", 300, 50, 64, 48000 },  { "1/8T", 40, 66, 500, 44100 },  { "/16", 90, 66, 2048, 48000 },
        { "/16T", 120, 50, 64, 44100 }, { "/32", 174, 66, 500, 48000 },  { "/32T", 300, 50, 2048, 44100 },
    };
    for (const auto& r : renders)
    {
        const juce::String size (r.size);
        const auto triplet = size.endsWithChar ('T');
        const auto denominator = size.fromLastOccurrenceOf ("/", false, false).trimCharactersAtEnd ("T").getDoubleValue();
        const auto stepPpq = 4.0 / denominator * (triplet ? 2.0 / 3.0 : 1.0);
        const auto step = [&] (std::int64_t k)
        {
            const auto pair = (double) (k / 2) * 2.0, second = k % 2 == 1 ? 2.0 * r.swing / 100.0 : 0.0;
            return (int) std::llround ((pair + second) * stepPpq * 60.0 / r.bpm * r.rate);
        };
        // Two passes where a step is short, one and a step where it is long.
        const auto length = step (step (1) < r.rate / 2 ? 19 : 10);
        const auto in = writeWav ("in.wav", 2, length, r.rate, [] (int, int) { return 0.3173f; });
        const auto text = "steps=9 size=" + size + " swing=" + juce::String (r.swing) + " lane=C-...C.C.";
        ASSERT_EQ (run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--tempo", juce::String (r.bpm), "--block",
                          juce::String (r.block), "--pattern", text, "--quiet", "--float" })
                       .exitCode,
                   0);
        std::vector<std::pair<int, int>> expected;
        for (std::int64_t k = 0; step (k) < length; ++k)
            for (const auto& [from, until] : { std::pair{ 0, 2 }, { 5, 6 }, { 7, 8 } })
                if (k % 9 == from)
                    expected.push_back ({ step (k), std::min (length, step (k - from + until)) });
        EXPECT_EQ (changedRuns (readWav (in), readWav (path ("out.wav"))), expected)
            << text << " at " << r.bpm << " BPM in blocks of " << r.block << " at " << r.rate;
    }

    // The same render from bar 9 is the same from bar 10 on, with the hits' values, sweeps
    // and locks too: on a constant, and with REPEAT on a tone.
    constexpr int rate = 48000;
    for (const bool repeat : { false, true })
    {
        const auto in =
            writeWav ("in.wav", 2, 20 * rate, rate, [repeat] (int ch, int i) { return repeat ? noise (ch, i) : 0.3173f; });
        for (const juce::String pattern : { "steps=16 size=/16 swing=50 lane=S---....C---..G. chance=.........5......",
                                            "steps=16 size=/16 swing=50 lane=S---....C---..G. chance=.........5...... "
                                            "amount=........2..9..4. repeat=2..8..........3.",
                                            "steps=16 size=/16 swing=50 lane=S---....C---..G. repeat=2..8..........3. "
                                            "lock=1:pitch=7,4:pitch=-5,9:mfreq=400,12:mfreq=4000,15:gain=-12,15:swid1=1" })
        {
            const auto at = [&] (const char* file, const juce::StringArray& extra)
            {
                juce::StringArray args{ in.getFullPathName(),
                                        path (file).getFullPathName(),
                                        "--tempo",
                                        "120",
                                        "--quiet",
                                        "--float",
                                        "--pattern",
                                        pattern,
                                        "--seed",
                                        "5",
                                        "--set",
                                        repeat ? "repeat=1" : "repeat=0" };
                args.addArray (extra);
                EXPECT_EQ (run (args).exitCode, 0);
                return readWav (path (file));
            };
            const auto whole = at ("whole.wav", { "--block", "64" }),
                       fromBar9 = at ("bar9.wav", { "--block", "2048", "--start", "16" });
            auto differing = 0;
            for (int i = 2 * rate; i < fromBar9.getNumSamples(); ++i) // bar 10 on
                differing += whole.getSample (0, 16 * rate + i) != fromBar9.getSample (0, i) ? 1 : 0;
            EXPECT_EQ (differing, 0) << pattern << (repeat ? " with REPEAT" : "");
        }
    }
}

TEST_F (RenderTool, APatternsLockChangesItsHitAndLeavesTheRestAsItWas)
{
    // A one-step STUTTER hit at one slice plays its step live, so only the lock changes it:
    // PITCH +12 puts a 750 Hz tone an octave up for the hit's 1/8 step at 120 BPM.
    constexpr int rate = 48000, step = 12000;
    const auto in =
        writeWav ("sine.wav", 2, 4 * step, rate,
                  [] (int, int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 750.0 * i / rate); });
    const auto render = [&] (const char* file, const juce::String& pattern)
    {
        EXPECT_EQ (run ({ in.getFullPathName(), path (file).getFullPathName(), "--tempo", "120", "--pattern", pattern, "--quiet",
                          "--float" })
                       .exitCode,
                   0);
        return readWav (path (file));
    };
    const auto locked = render ("locked.wav", "steps=4 size=1/8 lane=S... lock=1:pitch=12"),
               plain = render ("plain.wav", "steps=4 size=1/8 lane=S...");
    const auto level = [] (const juce::AudioBuffer<float>& x, double frequency)
    {
        // The tone's amplitude over the hit's steady middle (a whole number of both periods).
        std::complex<double> sum;
        for (int i = 3000; i < 11000; ++i)
            sum += (double) x.getSample (0, i) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
        return 2.0 * std::abs (sum) / 8000.0;
    };
    EXPECT_GT (level (locked, 1500.0), 0.3);
    EXPECT_LT (level (locked, 750.0), 0.1 * level (locked, 1500.0));
    EXPECT_LT (level (plain, 1500.0), 0.01);
    auto differing = 0;
    for (int i = step + 2000; i < 4 * step; ++i) // after the shifter's 20 ms glide out
        differing += locked.getSample (0, i) != plain.getSample (0, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST_F (RenderTool, AProgramChangeInAMidiFilePicksAPatternAtTheNextBar)
{
    // Pattern 1 hits every fourth sixteenth, pattern 2 every second; program 1 at 1.25 s picks
    // pattern 2, which plays from bar 2 (2 s at 120 BPM).
    constexpr int rate = 48000, sixteenth = 6000;
    const auto in = writeWav ("in.wav", 2, 4 * rate, rate, [] (int, int) { return 0.3173f; });
    path ("state.xml")
        .replaceWithText ("<VexiloState p0=\"0.5\" p41=\"1\"><Patterns version=\"1\" chosen=\"1\">"
                          "<Pattern number=\"1\" text=\"lane=C...\"/><Pattern number=\"2\" text=\"lane=C.C.\"/>"
                          "</Patterns></VexiloState>");
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::programChange (1, 1), 960.0 * 2.5);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    {
        juce::FileOutputStream stream (path ("pick.mid"));
        ASSERT_TRUE (file.writeTo (stream));
    }
    ASSERT_EQ (run ({ in.getFullPathName(), path ("out.wav").getFullPathName(), "--tempo", "120", "--state",
                      path ("state.xml").getFullPathName(), "--midi", path ("pick.mid").getFullPathName(), "--quiet", "--float" })
                   .exitCode,
               0);
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < 32; ++k)
        if (k % (k < 16 ? 4 : 2) == 0)
            expected.push_back ({ k * sixteenth, (k + 1) * sixteenth });
    EXPECT_EQ (changedRuns (readWav (in), readWav (path ("out.wav"))), expected);
}

TEST_F (RenderTool, HelpExplainsEveryOption)
{
    const auto result = run ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    for (auto option :
         { "--set",          "--state", "--notes", "--midi",  "--latch", "--freeze", "--tempo",  "--sync",   "--sample",
           "--block",        "--tail",  "--seed",  "--png",   "--quiet", "--float",  "--demo",   "--preset", "--list-presets",
           "--preset-demos", "Example", "smooth=", "exact=1", "keys=1",  "grid=1",   "repeat=1", "--start" })
        EXPECT_TRUE (result.output.contains (option)) << option;
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Lives until RUN_ALL_TESTS has returned, so JUCE stays initialised for the whole run and is
    // shut down after the last test.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
