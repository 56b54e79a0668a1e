// The factory presets: they read, set what they name, sound unlike each other, and reach
// hosts as .vstpreset files that carry exactly the plug-in's state.
#include "FactoryPresets.h"
#include "VstPresetFile.h"
#include "AnalysisTaps.h"
#include "DemoLoop.h"
#include "ParameterTable.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <set>

using namespace korrin;
using namespace korrin::presets;

namespace
{
// An error fails the test without stopping it, so the caller goes on with whatever was read. The
// list is returned by value, and a range-for directly over loadAll() keeps it alive for the whole
// loop.
std::vector<FactoryPreset> loadAll()
{
    juce::String error;
    auto all = factoryPresets (error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return all;
}

/** The demo loop through a processor holding `state`, seeded alike, on a host playing at the
    loop's tempo, with the engine button held or the engine keys played for the presets made
    for them: what korrin-render --preset-demos plays (in blocks of 512, EXACT as saved). */
juce::AudioBuffer<float> renderDemo (const juce::MemoryBlock* state, bool latch, bool keys = false, int blockSize = 512,
                                     bool exact = false)
{
    // Declared before the processor, so it is still there for as long as the processor may ask it
    // for a position.
    test::HostTimeline head;
    head.bpm = render::demoTempo;
    auto p = std::make_unique<VexiloProcessor>();
    p->setPlayHead (&head);
    // The same seed for each render, so that two renders differ by their state and arguments and
    // not by chance.
    p->seedRandom (7);
    if (state != nullptr)
        p->setStateInformation (state->getData(), (int) state->getSize());
    // Has to come after the restore, which puts the slots a preset does not name back to their
    // defaults and would switch this off again.
    if (exact)
        p->setPluginParameter (slot::exact, 1.0f);
    p->prepareToPlay (48000.0, blockSize);
    if (latch)
    {
        p->engineLatched = true;
        p->triggerRequest = true;
    }
    auto audio = render::makeDemoLoop (48000.0);
    // The notes are first placed in samples from the start of the whole loop, then handed out
    // block by block below.
    juce::MidiBuffer notes;
    for (const auto& note : render::demoKeyNotes())
        if (keys)
        {
            notes.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) 100),
                            (int) std::lround (note.seconds * 48000.0));
            notes.addEvent (juce::MidiMessage::noteOff (1, note.note),
                            (int) std::lround ((note.seconds + note.length) * 48000.0));
        }
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter, but none is longer than the size given to prepareToPlay.
        const auto n = std::min (blockSize, audio.getNumSamples() - start);
        // Refers to the loop's own samples and copies nothing, so processing replaces the audio in
        // place and the buffer returned at the end is the output.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        juce::MidiBuffer midi;
        // Takes the notes from start up to start + n and moves them to block time. With blocks of
        // 512, a note at sample 24000 falls in the block starting at 23552 and gets offset 448.
        midi.addEvents (notes, start, n, -start);
        head.sample = start;
        p->processBlock (block, midi);
    }
    p->setPlayHead (nullptr);
    return audio;
}

// Bands for each of the two signals. A frame holds the mid in places 0 to 15 and the side in 16 to
// 31.
constexpr int numBands = 16;
using Levels = std::vector<std::array<float, 2 * numBands>>;

/** Level in dB of 16 log-spaced bands, 30 Hz to 20 kHz, of the mid and of the side signal,
    per 512-sample frame. */
Levels bandLevels (const juce::AudioBuffer<float>& audio)
{
    constexpr int n = SpectrumFft::size;
    SpectrumFft fft;
    std::vector<float> data (2 * n);
    Levels frames;
    // Whole frames only: a tail shorter than n is left out.
    for (int start = 0; start + n <= audio.getNumSamples(); start += n)
    {
        frames.emplace_back();
        for (int side = 0; side < 2; ++side)
        {
            // Mid is half of left plus right, side half of left minus right. Equal channels of 0.4
            // give a mid of 0.4 and a side of 0.
            const auto sign = side == 0 ? 1.0f : -1.0f;
            // Filled again for the side, because the transform has written its magnitudes over the
            // samples of the mid.
            for (int i = 0; i < n; ++i)
                data[(size_t) i] = 0.5f * (audio.getSample (0, start + i) + sign * audio.getSample (1, start + i));
            fft.magnitudes (data.data());
            for (int b = 0; b < numBands; ++b)
            {
                // The edges grow by the same factor, about 1.5, so band 0 runs from 30 to 45 Hz
                // and the last one ends at 20 kHz.
                const auto lo = 30.0 * std::pow (20000.0 / 30.0, b / (double) numBands);
                const auto hi = 30.0 * std::pow (20000.0 / 30.0, (b + 1) / (double) numBands);
                // Keeps silence finite: an empty band reads -100 dB instead of the logarithm of
                // zero.
                double energy = 1.0e-10;
                // Both ends are included so that narrow bands still get a bin. A bin is 93.75 Hz
                // wide in a frame of 512, so the lowest bands fall within bin 0 and share it.
                for (int bin = (int) (lo / 48000.0 * n); bin <= (int) (hi / 48000.0 * n) && bin <= n / 2; ++bin)
                    energy += (double) data[(size_t) bin] * data[(size_t) bin];
                frames.back()[(size_t) (side * numBands + b)] = (float) (10.0 * std::log10 (energy));
            }
        }
    }
    return frames;
}

/** Mean absolute difference in dB between two renders' band levels, frame by frame. */
double spectralDistance (const Levels& a, const Levels& b)
{
    // Walks the frames of the first render, so the second needs at least as many, and the first
    // must not be empty since its size is the divisor. Renders of the same demo loop have equal
    // lengths.
    double sum = 0.0;
    for (size_t f = 0; f < a.size(); ++f)
        for (size_t band = 0; band < 2 * numBands; ++band)
            sum += std::abs (a[f][band] - b[f][band]);
    return sum / (double) (a.size() * 2 * numBands);
}
} // namespace

TEST (FactoryPresets, CoverEveryEngineAndToneStage)
{
    const auto all = loadAll();
    ASSERT_GE (all.size(), 16u);
    std::set<int> engines;
    std::set<int> slots;
    for (const auto& preset : all)
    {
        EXPECT_FALSE (preset.name.isEmpty());
        EXPECT_FALSE (preset.description.isEmpty()) << preset.name;
        // A copy that can be written to, because looking up a missing slot with [] adds it as 0. A
        // switch the preset does not name thus counts as off, and a mode it does not name as
        // engine 0.
        std::map<int, float> named (preset.values.begin(), preset.values.end());
        for (auto [slotIndex, value] : preset.values)
            slots.insert (slotIndex);
        // An engine is heard when something starts its events: freeze, the auto-trigger or
        // the held button.
        if (named[slot::freeze] > 0.5f || named[slot::autoTrigger] > 0.5f || preset.latch)
            engines.insert ((int) named[slot::mode]);
    }
    // Presets sharing an engine count once, so each of the six needs at least one preset that
    // starts it.
    EXPECT_EQ (engines.size(), 6u);
    for (int toneSlot : { (int) slot::crush, (int) slot::pitch, (int) slot::gmix, (int) slot::filterOn, (int) slot::menv,
                          (int) slot::mdepth, (int) slot::swid1, (int) slot::panrate, (int) slot::drywet })
        EXPECT_TRUE (slots.count (toneSlot)) << "no preset sets slot " << toneSlot;
}

TEST (FactoryPresets, EachSetsTheValuesItNamesAndDefaultsTheRest)
{
    for (const auto& preset : loadAll())
    {
        const auto state = preset.stateBlob();
        auto p = test::makePrepared();
        p->setStateInformation (state.getData(), (int) state.getSize());
        std::map<int, float> named (preset.values.begin(), preset.values.end());
        // Goes through the whole table and not just the named slots, so a value left behind or set
        // by mistake shows up.
        for (int s = 0; s < kNumSlots; ++s)
        {
            const auto expected = named.count (s) ? named[s] : parameterTable()[(size_t) s].defaultValue;
            EXPECT_FLOAT_EQ (p->getPluginParameter (s), expected) << preset.fileName << " slot " << s;
        }
        // The host parameters agree: after a block the mirror holds their values.
        test::process (*p, { std::vector<float> (64), std::vector<float> (64) });
        for (auto [s, value] : preset.values)
        {
            // Slots of kind None have no host parameter, so there is nothing on the host's side to
            // compare.
            if (parameterTable()[(size_t) s].kind != ParamKind::None)
            {
                // The tolerance is a thousandth of the value, but no less than 0.001: 20 may be
                // off by 0.02, and 0.3 by 0.001. The value has been through the host parameter and
                // need not return to the last bit.
                EXPECT_NEAR (p->getPluginParameter (s), value, 1.0e-3f * std::max (1.0f, std::abs (value)))
                    << preset.fileName << " slot " << s;
            }
        }
    }
}

TEST (FactoryPresets, EachSoundsUnlikeTheDefaultAndEveryOther)
{
    const auto all = loadAll();
    std::vector<Levels> levels;
    // Place 0 is the plug-in without any state, so preset i stands at place i + 1 and the names
    // below are looked up with one taken off.
    levels.push_back (bandLevels (renderDemo (nullptr, false)));
    for (const auto& preset : all)
    {
        const auto state = preset.stateBlob();
        levels.push_back (bandLevels (renderDemo (&state, preset.latch, preset.playsTheKeys())));
    }
    auto closest = 1.0e9;
    juce::String closestPair;
    for (size_t a = 0; a < levels.size(); ++a)
        for (size_t b = a + 1; b < levels.size(); ++b)
        {
            const auto distance = spectralDistance (levels[a], levels[b]);
            const auto nameA = a == 0 ? juce::String ("default") : all[a - 1].name;
            // At least 1 dB on average over every band of mid and side and every frame: a
            // preset that only shifted a parameter a step would come out below that.
            EXPECT_GT (distance, 1.0) << nameA << " and " << all[b - 1].name;
            // Kept for the line printed at the end, which shows how near the closest two are to
            // the limit.
            if (distance < closest)
                closest = distance, closestPair = nameA + " / " + all[b - 1].name;
        }
    std::printf ("closest pair: %s, %.2f dB\n", closestPair.toRawUTF8(), closest);
}

TEST (FactoryPresets, SoundTheSameAtEveryBlockSize)
{
    // With EXACT on, notes and keys start at their own samples: every preset's demo in blocks
    // of 64, 512 and 2048 is its demo sample by sample.
    for (const auto& preset : loadAll())
    {
        const auto state = preset.stateBlob();
        // Blocks of a single sample are the reference: a note or key can then start nowhere but on
        // its own sample.
        const auto one = renderDemo (&state, preset.latch, preset.playsTheKeys(), 1, true);
        // The loudest sample of either channel, so the error below is measured against the
        // preset's own level.
        const auto peak = one.getMagnitude (0, one.getNumSamples());
        for (const int block : { 64, 512, 2048 })
        {
            const auto other = renderDemo (&state, preset.latch, preset.playsTheKeys(), block, true);
            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < one.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (other.getSample (ch, i) - one.getSample (ch, i)));
            // -90 dB allows the worst sample to be off by about 0.00003 of the peak. The floor of
            // -400 gives identical renders, whose ratio is 0, a number to compare.
            EXPECT_LE (juce::Decibels::gainToDecibels (worst / peak, -400.0f), -90.0f) << preset.name << ", blocks of " << block;
        }
    }
}

TEST (FactoryPresets, GeneratedVstPresetsCarryExactlyTheState)
{
    // The folder is fixed when the tests are built, and the files in it must have been generated
    // before this runs.
    const juce::File folder (KORRIN_VST3_PRESETS_DIR);
    const auto all = loadAll();
    // Counted as well as looked up by name, since a file left over from a renamed or removed
    // preset would pass the loop below.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(), (int) all.size());
    for (const auto& preset : all)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (preset.name + ".vstpreset").loadFileAsData (bytes)) << preset.name;
        VstPresetContents contents;
        ASSERT_TRUE (readVstPreset (bytes, contents)) << preset.name;
        EXPECT_EQ (contents.classId, componentClassId());
        // Compared byte for byte with the state a preset gives a host, not value by value.
        EXPECT_EQ (contents.componentState, preset.stateBlob()) << preset.name;
    }
    // Written out in full: if the id changed, the files and componentClassId() could change
    // together and the comparison above would still pass. Hosts find a plug-in by this id.
    EXPECT_EQ (componentClassId(), "ABCDEF019182FAEB4F524C4E56584C4F");
}

TEST (FactoryPresets, ABadFileIsRefusedByName)
{
    // Each text breaks one rule, and the second member is a piece of the message it should bring.
    // p18 is the mode, a choice, which is why 2.5 is refused there though it is a number.
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        { "<VexiloState name=\"A\" description=\"B\" p0=\"1", "not XML" },
        { "mode=GATER amount=1", "not XML" },
        { "<Other name=\"A\" description=\"B\" p0=\"1\"/>", "not <VexiloState>" },
        { "<VexiloState name=\"A\" description=\"B\" p99=\"1\"/>", "unknown attribute p99" },
        { "<VexiloState name=\"A\" description=\"B\" p0=\"1\" seed=\"-3\"/>", "seed is \"-3\"" },
        { "<VexiloState name=\"A\" description=\"B\" p36=\"25\"/>", "outside 0 to 20" },
        { "<VexiloState name=\"A\" description=\"B\" p00=\"1\"/>", "unknown attribute p00" },
        { "<VexiloState name=\"A\" description=\"B\" apiKey=\"k\" p0=\"1\"/>", "unknown attribute apiKey" },
        { "<VexiloState name=\"A\" description=\"B\" p5=\"abc\"/>", "not a number" },
        { "<VexiloState name=\"A\" description=\"B\" p17=\"50\"/>", "outside -40 to 40" },
        { "<VexiloState name=\"A\" description=\"B\" p18=\"2.5\"/>", "not a whole number" },
        { "<VexiloState name=\"A\" description=\"B\" latch=\"yes\" p18=\"4\"/>", "not 0 or 1" },
        { "<VexiloState name=\"A\" description=\"B\" tempoDivision=\"5\" p0=\"1\"/>", "not a division from 0" },
        { "<VexiloState name=\"A\" description=\"B\" tempoDivision=\"-1\" p0=\"1\"/>", "not a division from 0" },
        { "<VexiloState description=\"B\" p0=\"1\"/>", "needs a name" },
        { "<VexiloState name=\"A\" description=\"B\"/>", "sets no parameter" },
        { "<VexiloState name=\"A\" description=\"B\" p0=\"1\"><x/></VexiloState>", "no child elements" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (parsePreset (c.text, "broken.xml", error)) << c.text;
        // The message opens with the file name handed in, so a failure among many presets can be
        // traced to its file.
        EXPECT_TRUE (error.startsWith ("broken.xml: ")) << error;
        EXPECT_TRUE (error.contains (c.why)) << error;
    }
    juce::String error;
    const auto good = parsePreset ("<VexiloState name=\"A\" description=\"B\" p34=\"1\" p18=\"5\"/>", "good.xml", error);
    ASSERT_TRUE (good) << error;
    // p34 and p18 are shown by parameter name, and the mode by its engine's name instead of the 5
    // in the file.
    EXPECT_EQ (good->settingsText(), "autotrigger=1 mode=SCATTER");

    // A division goes into the state as a saved project's does.
    const auto synced = parsePreset ("<VexiloState name=\"A\" description=\"B\" p39=\"1\" tempoDivision=\"3\"/>", "s.xml", error);
    ASSERT_TRUE (synced) << error;
    EXPECT_EQ (synced->settingsText(), "grid=1 tempoDivision=3");
    const auto blob = synced->stateBlob();
    auto p = test::makePrepared();
    p->setStateInformation (blob.getData(), (int) blob.getSize());
    // 3 is the index of the division and goes through the state unchanged into the processor's
    // sync setting.
    EXPECT_EQ (p->tempoSyncIndex.load(), 3);
}
