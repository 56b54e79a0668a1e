// Loads the built LV2 bundle through JUCE's own LV2 hosting and checks that a host sees
// what it sees through VST3: identity, parameters, scale points, state and sound.
#include "ExpectedParameters.h"
#include "PresetExpectations.h"
#include "SettingsAsSet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace
{
// Serves as the identifier to scan for and as the one the description must report back.
const juce::String pluginUri = "https://orlenn.example/plugins/korrin-drift";

juce::File lv2Bundle()
{
    return juce::File (KORRIN_LV2_BUNDLE);
}

// The bundle is scanned once for the suite and the result kept in statics; each test loads
// instances of its own, so settings made in one test do not reach another.
class HostedLv2 : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // JUCE's LV2 host also reads ~/.lv2, where run.sh installs a copy of the plug-in
        // under the same URI: give it an empty home so only the built bundle is seen.
        home = std::make_unique<juce::TemporaryFile>();
        // TemporaryFile only picks a path, so the directory has to be made here.
        home->getFile().createDirectory();
        // Must come before the format is created and searches, or the user's own home could still
        // be read. It holds for the rest of the process.
        setenv ("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);

        format = std::make_unique<juce::LV2PluginFormat>();
        // LV2 search paths name the directories that contain bundles, hence the parent and not the
        // bundle itself.
        format->searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()), true, false);
        format->findAllTypesForFile (types, pluginUri);
    }
    static void TearDownTestSuite()
    {
        types.clear();
        format.reset();
        // The contents have to go first: TemporaryFile's own clean-up cannot remove a directory
        // that still holds files.
        home->getFile().deleteRecursively();
        home.reset();
    }

    // Returns null on failure, after reporting the error: a fatal ASSERT needs a void function, so
    // callers check the pointer themselves. Rate and block size match those used by render().
    static std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& f, const juce::PluginDescription& d)
    {
        juce::String error;
        auto instance = f.createInstanceFromDescription (d, 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
    static std::unique_ptr<juce::AudioPluginInstance> load() { return load (*format, *types[0]); }

    // The pointers belong to the plug-in and are valid only while it lives. Looking up an unknown
    // name with [] adds a null entry, which is why tests check the count or the pointer where a
    // name might be missing.
    static std::map<juce::String, juce::AudioProcessorParameter*> byName (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> result;
        for (auto* p : plugin.getParameters())
            result[p->getName (100)] = p;
        return result;
    }

    static inline std::unique_ptr<juce::TemporaryFile> home;
    static inline std::unique_ptr<juce::LV2PluginFormat> format;
    static inline juce::OwnedArray<juce::PluginDescription> types;
};

/** The parameter IDs in the order of the bundle's patch:writable list, the host order. */
juce::StringArray writableOrder()
{
    const auto text = lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString();
    // Cuts the list out as text, without a Turtle parser: from the first patch:writable to the
    // next semicolon. If the predicate is absent the result is empty, and the size check in the
    // order test fails.
    const auto list = text.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray ids;
    // Splitting at each separator leaves empty tokens between them, and the prefix test drops
    // those. "plug:amount , plug:rate" gives amount, then rate.
    for (auto token : juce::StringArray::fromTokens (list, " ,\t\n", ""))
        if (token.startsWith ("plug:"))
            ids.add (token.fromFirstOccurrenceOf ("plug:", false, false));
    return ids;
}

// The samples lie in -0.5 to 0.5 and depend only on the seed and the buffer's shape, so a test can
// rebuild the input of a block it rendered earlier.
void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
}

/** Blocks of seeded noise through a plug-in, concatenated. */
using MidiForBlock = std::function<void (int block, juce::MidiBuffer&)>;

// Prepares, runs and releases on each call, so the same instance can be rendered twice in a row.
// The parameters are left as the caller set them.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, int blocks, MidiForBlock midiFor = {})
{
    constexpr int blockSize = 512;
    plugin.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    plugin.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> out (2, blocks * blockSize), block (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        // The processing overwrites the block in place, so it is refilled each time. Seeding by
        // block index gives two renders the same input.
        fillNoise (block, 100 + b);
        juce::MidiBuffer midi;
        // An empty std::function tests false; calling it would throw.
        if (midiFor)
            midiFor (b, midi);
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    plugin.releaseResources();
    return out;
}

/** Sets a parameter by its real value; the formats differ in nothing but the host's range. */
void setReal (juce::AudioProcessorParameter& p, float value, float minimum, float maximum)
{
    // Linear in the real value: a Gain of -6 in -40 to 40 becomes 34 / 80 = 0.425. The range must
    // not be empty, as its width is the divisor.
    p.setValueNotifyingHost ((value - minimum) / (maximum - minimum));
}
} // namespace

TEST_F (HostedLv2, DescriptionNamesTheEffect)
{
    // Fatal, because the next line dereferences the first entry; it also fails if a second copy
    // was found.
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Korrin Drift");
    EXPECT_EQ (d.manufacturerName, "Orlenn");
    EXPECT_EQ (d.fileOrIdentifier, pluginUri);
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (HostedLv2, ListsTheParametersInHostOrder)
{
    const auto ids = writableOrder();
    // Fatal, so that the loop indexes the table within its bounds.
    ASSERT_EQ (ids.size(), (int) korrin::expectedParameters.size());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ (ids[i], korrin::expectedParameters[(size_t) i].id) << i;
}

TEST_F (HostedLv2, ShowsEachParameterWithItsRangeAndDefault)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto params = byName (*plugin);

    // For Rate the expected default is (1 - 0.1) / (10 - 0.1), about 0.0909.
    for (const auto& e : korrin::expectedParameters)
    {
        // Checked before the lookup below, which would otherwise insert a null pointer and
        // dereference it.
        ASSERT_TRUE (params.count (e.name)) << e.name;
        auto* p = params[e.name];
        // Defaults on the parameter's 0.01 grid, as the VST3 wrapper reports them.
        EXPECT_NEAR (p->getDefaultValue(), (e.defaultValue - e.minimum) / (e.maximum - e.minimum), 1e-3) << e.name;
        // The host's text of the normalised ends is the real range.
        EXPECT_NEAR (p->getText (0.0f, 100).getFloatValue(), e.minimum, 1e-3) << e.name;
        // The engine and the switches show words at their upper end, which have no number to read.
        // Their lower end passes the check above because a text without a leading number reads as
        // 0, which is their minimum.
        if (juce::String (e.id) != "mode" && !p->isBoolean())
        {
            // The tolerance is one percent of the maximum, 200 for a frequency of 20000; this
            // works because the table's maxima are all positive.
            EXPECT_NEAR (p->getText (1.0f, 100).getFloatValue(), e.maximum, 1e-2 * e.maximum) << e.name;
        }
    }
}

TEST_F (HostedLv2, EngineAndSwitchesAreNamedSteps)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto params = byName (*plugin);

    auto* mode = params["Mode"];
    ASSERT_NE (mode, nullptr);
    EXPECT_TRUE (mode->isDiscrete());
    EXPECT_EQ (mode->getNumSteps(), 6);
    const char* engines[] = { "STUTTER", "CRUSH", "MODULATOR", "GATER", "STRETCHER", "SCATTER" };
    // Six steps span 0 to 1 in fifths, so step 3 is 0.6 and must read GATER.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (mode->getText ((float) i / 5.0f, 100), engines[i]) << i;

    for (const char* name : { "Freeze", "Reverse" })
    {
        auto* p = params[name];
        ASSERT_NE (p, nullptr) << name;
        EXPECT_TRUE (p->isBoolean()) << name;
        EXPECT_EQ (p->getNumSteps(), 2) << name;
        EXPECT_EQ (p->getText (0.0f, 100), "Off") << name;
        EXPECT_EQ (p->getText (1.0f, 100), "On") << name;
    }
}

TEST_F (HostedLv2, StateMovesToASecondInstance)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    auto params = byName (*first);
    setReal (*params["Gain"], -6.0f, -40.0f, 40.0f);
    setReal (*params["Mode"], 3.0f, 0.0f, 5.0f);
    setReal (*params["Filter Cutoff"], 2500.0f, 20.0f, 20000.0f);
    // Blocks run between setting and saving, so the state is taken from a plug-in that has
    // processed with the new values.
    render (*first, 2);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());
    render (*second, 1);

    auto restored = byName (*second);
    EXPECT_EQ (restored["Mode"]->getCurrentValueAsText(), "GATER");
    // -6 in -40 to 40 is 34 / 80; the cutoff below is (2500 - 20) / 19980, about 0.124.
    EXPECT_NEAR (restored["Gain"]->getValue(), 34.0f / 80.0f, 1e-3);
    EXPECT_NEAR (restored["Filter Cutoff"]->getValue(), 2480.0f / 19980.0f, 1e-3);
}

// The same settings and input give the same output through both formats.
TEST_F (HostedLv2, SoundsAsTheVst3Build)
{
    // Declared before the instance it creates, so it is destroyed after it.
    juce::VST3PluginFormat vst3Format;
    juce::OwnedArray<juce::PluginDescription> vst3Types;
    vst3Format.findAllTypesForFile (vst3Types, KORRIN_VST3_BUNDLE);
    ASSERT_EQ (vst3Types.size(), 1);
    auto vst3 = load (vst3Format, *vst3Types[0]);
    auto lv2 = load();
    ASSERT_NE (vst3, nullptr);
    ASSERT_NE (lv2, nullptr);

    // Deterministic stages only: the glitch scheduler draws from a randomly seeded generator.
    struct Setting
    {
        const char* name;
        float value, minimum, maximum;
    };
    // Amount is not in the list and so stays at its default of 0. The names are the keys in both
    // instances' maps.
    const Setting settings[] = { { "Gain", -6.0f, -40.0f, 40.0f }, { "Crush", 0.4f, 0.0f, 1.0f },
                                 { "Pitch", 7.0f, -12.0f, 12.0f }, { "Low Width", 0.9f, 0.0f, 1.0f },
                                 { "Pan", -0.3f, -1.0f, 1.0f },    { "Dry/Wet", 0.7f, 0.0f, 1.0f } };
    auto vst3Params = byName (*vst3);
    auto lv2Params = byName (*lv2);
    for (const auto& s : settings)
    {
        setReal (*vst3Params[s.name], s.value, s.minimum, s.maximum);
        setReal (*lv2Params[s.name], s.value, s.minimum, s.maximum);
    }

    const auto a = render (*vst3, 16);
    const auto b = render (*lv2, 16);
    // Guards against two silent outputs passing as equal. The raw input alone would give about 2 ×
    // 8192 / 12 = 1365, so the limit of 1 is low.
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            // Fatal, so a mismatch stops at the first differing sample instead of reporting
            // thousands.
            ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1e-6f) << ch << " " << i;
            energy += a.getSample (ch, i) * a.getSample (ch, i);
        }
    EXPECT_GT (energy, 1.0);
}

TEST_F (HostedLv2, NoteOnStartsAGlitch)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto params = byName (*plugin);
    setReal (*params["Amount"], 1.0f, 0.0f, 1.0f);
    setReal (*params["Mode"], 1.0f, 0.0f, 5.0f); // CRUSH: audible from the event's first sample

    const auto plain = render (*plugin, 4);
    // Same instance, settings and noise as the render before; the input differs only by one note
    // at the first sample.
    const auto glitched = render (*plugin, 4,
                                  [] (int block, juce::MidiBuffer& midi)
                                  {
                                      if (block == 0)
                                          midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                                  });
    double difference = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            difference += std::abs (plain.getSample (ch, i) - glitched.getSample (ch, i));
    EXPECT_GT (difference, 1.0);
}

TEST_F (HostedLv2, ControllerSevenSetsDryWet)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    // Dry/Wet is left at its default of 1, fully wet, so the crushing shows in the early blocks.
    // The name map is a temporary, but the parameter belongs to the plug-in and outlives it.
    setReal (*byName (*plugin)["Crush"], 0.8f, 0.0f, 1.0f);

    // Controller 7 at 0 in every block from the fifth on leaves only the dry input, however
    // crushed the wet is, once dry/wet has moved there (20 ms, within two blocks); the blocks
    // before it are crushed.
    const auto output = render (*plugin, 8,
                                [] (int block, juce::MidiBuffer& midi)
                                {
                                    if (block >= 4)
                                        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
                                });
    juce::AudioBuffer<float> input (2, 512);
    for (int b = 0; b < 8; ++b)
    {
        // Rebuilds the input render() gave this block, which holds only while both use the seed
        // 100 + b.
        fillNoise (input, 100 + b);
        double difference = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                difference += std::abs (output.getSample (ch, b * 512 + i) - input.getSample (ch, i));
        // The 20 ms move takes 960 samples, within the 1024 of blocks 4 and 5, so those two are
        // not checked. From block 6 the sum of absolute differences must be exactly 0, so each
        // sample has to equal the input, with no delay.
        if (b >= 6)
        {
            EXPECT_EQ (difference, 0.0) << "block " << b;
        }
        else if (b < 4)
        {
            EXPECT_GT (difference, 1.0) << "block " << b;
        }
    }
}

// The bundle's factory presets: an LV2 host lists them beside the plug-in's own "Default"
// program, and loading one gives the plug-in the preset's state.
TEST_F (HostedLv2, FactoryPresetsAreListedAndLoad)
{
    // Each instance lists the presets in an order of its own: names and indices are read
    // from the instance that loads them.
    const auto programsOf = [] (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, int> programs;
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            programs[plugin.getProgramName (i)] = i;
        return programs;
    };
    const auto presets = korrin::presetExpectations();
    // Keeps the loop below from passing on an empty or shortened list.
    ASSERT_GE (presets.size(), 16u);
    for (const auto& preset : presets)
    {
        // A new instance for each preset, so one that fails to load cannot pass on values left by
        // the one before.
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        auto programs = programsOf (*fresh);
        EXPECT_EQ (fresh->getNumPrograms(), (int) presets.size() + 1);
        EXPECT_EQ (programs.count ("Default"), 1u);
        // Must precede the lookup by name: [] gives 0 for a missing name, which is the index of
        // some other program.
        ASSERT_EQ (programs.count (preset.name), 1u) << preset.name;
        fresh->setCurrentProgram (programs[preset.name]);
        // The host's saved state holds the plug-in's own blob in JUCE's base-64 form.
        juce::MemoryBlock hostState, blob;
        fresh->getStateInformation (hostState);
        // The blob is the quoted string that follows the StateString key, so the text is cut there
        // and again at the closing quote.
        const auto text = hostState.toString().fromFirstOccurrenceOf (":StateString> \"", false, false);
        ASSERT_TRUE (blob.fromBase64Encoding (text.upToFirstOccurrenceOf ("\"", false, false))) << preset.name;
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr) << preset.name;
        // The plug-in's XML keeps each value in an attribute named after its slot, such as p5 for
        // slot 5.
        for (auto [slot, value] : preset.slots)
            EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("p" + juce::String (slot)), value) << preset.name << " p" << slot;
    }
}

TEST_F (HostedLv2, PatternChoiceFollowsTheHostAndShowsANotesPick)
{
    auto plugin = load(), second = load();
    ASSERT_TRUE (plugin != nullptr && second != nullptr);
    // The shared check is given a way to load the preset by name, since the program order differs
    // between instances.
    korrin::test::expectPatternChoiceFromTheHost (*plugin, *second,
                                                  [] (juce::AudioPluginInstance& p)
                                                  {
                                                      for (int i = 0; i < p.getNumPrograms(); ++i)
                                                          if (p.getProgramName (i) == "Pattern Breaks")
                                                              p.setCurrentProgram (i);
                                                  });
}

TEST_F (HostedLv2, WhatIsSavedIsWhatWasSet)
{
    // Tempo sync on /16 (the factory preset that chooses it) at 120 BPM: RATE is saved as set.
    auto synced = load(), second = load();
    ASSERT_TRUE (synced != nullptr && second != nullptr);
    // Stays -1 if no program has the name, and the check after the loop then stops the test before
    // an index is used.
    int program = -1;
    for (int i = 0; i < synced->getNumPrograms(); ++i)
        if (synced->getProgramName (i) == "Grid Sixteenths")
            program = i;
    ASSERT_GE (program, 0);
    synced->setCurrentProgram (program);
    korrin::test::expectRateSavedAsSet (*synced, *second);

    // New instances, so the tempo-synced preset loaded above plays no part in the controller
    // check.
    auto played = load(), restored = load(), later = load();
    ASSERT_TRUE (played != nullptr && restored != nullptr && later != nullptr);
    korrin::test::expectControllersHeld (*played, *restored, *later);
}
