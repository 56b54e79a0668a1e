// Loads the built bundle through JUCE's own VST3 hosting and checks what a DAW sees.
#include "ExpectedParameters.h"
#include "PresetExpectations.h"
#include "SettingsAsSet.h"
#include "../support/GridRecording.h"
#include "../support/HostTimeline.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace
{
class HostedPlugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        // KORRIN_VST3_BUNDLE in the environment points the tests at an installed copy.
        format->findAllTypesForFile (types, juce::SystemStats::getEnvironmentVariable ("KORRIN_VST3_BUNDLE", KORRIN_VST3_BUNDLE));
    }
    static void TearDownTestSuite()
    {
        types.clear();
        format.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*types[0], 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    /** The left output of the plug-in with the auto-trigger on, GRID, `division` and AMOUNT
        `amount`, playing `length` samples of seeded noise in blocks of `block` for a host
        at `bpm` that reports its time as `reports` says (from sample 0). */
    std::vector<float> renderGrid (korrin::test::HostTimeline::Reports reports, double bpm, int division, float amount,
                                   int length, int block);

    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline juce::OwnedArray<juce::PluginDescription> types;
};

/** Loads a .vstpreset file into a hosted VST3 instance through its VST3 extension, as a host
    does; false if the instance is not a VST3 one or refuses the file. */
bool setVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct PresetLoader : juce::ExtensionsVisitor
    {
        explicit PresetLoader (const juce::MemoryBlock& b) : bytes (b) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (bytes); }
        const juce::MemoryBlock& bytes;
        bool loaded = false;
    } loader (file);
    plugin.getExtensions (loader);
    return loader.loaded;
}

/** Sets attributes of the plug-in's own saved state, as a project file carries them,
    through the host's state round trip: the component's part of JUCE's VST3 host state is
    the plug-in's blob (a header, its XML and a zero byte), then what the wrapper adds. */
void setPluginStateAttributes (juce::AudioPluginInstance& plugin,
                               std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (host, nullptr);
    auto* component = host->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (component->getAllSubText()));
    auto own = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (own, nullptr);
    const auto ownSize = 9 + (size_t) static_cast<const juce::uint32*> (blob.getData())[1];
    ASSERT_LE (ownSize, blob.getSize());

    for (auto [name, value] : attributes)
        own->setAttribute (name, value);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*own, edited);
    edited.append (static_cast<const char*> (blob.getData()) + ownSize, blob.getSize() - ownSize);
    component->deleteAllTextElements();
    component->addTextElement (edited.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*host, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

std::vector<float> HostedPlugin::renderGrid (korrin::test::HostTimeline::Reports reports, double bpm, int division, float amount,
                                             int length, int block)
{
    auto plugin = load();
    std::vector<float> out;
    if (plugin == nullptr)
        return out;
    setPluginStateAttributes (*plugin, { { "p34", "1" },
                                         { "p39", "1" }, // the auto-trigger, GRID
                                         { "tempoDivision", juce::String (division).toRawUTF8() } });
    plugin->getParameters()[0]->setValueNotifyingHost (amount); // as automation sets it
    korrin::test::HostTimeline head;
    head.bpm = bpm;
    head.reports = reports;
    plugin->setPlayHead (&head);
    plugin->setPlayConfigDetails (2, 2, 48000.0, block);
    plugin->prepareToPlay (48000.0, block);
    juce::Random random (5);
    for (int start = 0; start < length; start += block)
    {
        const auto n = std::min (block, length - start);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, random.nextFloat() - 0.5f);
            buffer.setSample (1, i, buffer.getSample (0, i));
        }
        head.sample = start;
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
    return out;
}
} // namespace

TEST_F (HostedPlugin, DescriptionNamesTheEffect)
{
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Korrin Drift");
    EXPECT_EQ (d.manufacturerName, "Orlenn");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.version, KORRIN_PROJECT_VERSION); // the project's one version
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
}

TEST_F (HostedPlugin, ShowsItsParametersInOrderWithTheirDefaults)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 31);

    for (int i = 0; i < 31; ++i)
    {
        const auto& e = korrin::expectedParameters[(size_t) i];
        auto* p = params[i];
        EXPECT_EQ (p->getName (100), e.name) << i;
        EXPECT_TRUE (p->isAutomatable()) << e.name;
        // The wrapper reports defaults normalised, on the parameter's 0.01 grid.
        const auto normalised = (e.defaultValue - e.minimum) / (e.maximum - e.minimum);
        EXPECT_NEAR (p->getDefaultValue(), normalised, 0.001) << e.name;
        EXPECT_NEAR (p->getValue(), normalised, 0.001) << e.name;
    }

    // Whatever follows is the wrapper's own: its bypass switch and hidden MIDI-controller
    // parameters, never shown to the user as ours.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    int controllers = 0;
    for (int i = (int) korrin::expectedParameters.size(); i < params.size(); ++i)
    {
        auto* p = params[i];
        if (p == bypass)
            continue;
        EXPECT_TRUE (p->getName (100).startsWith ("MIDI CC")) << p->getName (100);
        ++controllers;
    }
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_GE (controllers, 0);
}

TEST_F (HostedPlugin, MidiFlagsAndTail)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

TEST_F (HostedPlugin, AcceptsAndRefusesLayouts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (S::stereo(), S::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (S::mono(), S::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (S::stereo(), S::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (S::mono(), S::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (S::create5point1(), S::create5point1())));
}

TEST_F (HostedPlugin, StateMovesToASecondInstance)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    first->getParameters()[0]->setValueNotifyingHost (0.42f);  // amount
    first->getParameters()[17]->setValueNotifyingHost (0.25f); // mfreq

    // Parameter changes reach the plug-in's processor with the next block.
    first->setPlayConfigDetails (2, 2, 48000.0, 64);
    first->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    first->processBlock (buffer, midi);
    first->releaseResources();

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_NEAR (second->getParameters()[0]->getValue(), 0.42f, 1e-4);
    EXPECT_NEAR (second->getParameters()[17]->getValue(), 0.25f, 1e-3);
}

TEST_F (HostedPlugin, DefaultSettingsPassAudioThrough)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 512), input (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    for (int block = 0; block < 8; ++block)
    {
        buffer.makeCopyOf (input);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 1e-6f);
    }
    plugin->releaseResources();
}

// Deterministic settings (gain, crush, pitch, the four widths, pan, dry/wet) on seeded noise.
// The Linux build writes its output as the reference; the Windows build, run under Wine,
// must match it to 1e-6 (the two builds' maths libraries may round differently, no more).
TEST_F (HostedPlugin, OutputMatchesTheReferenceBuild)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const std::pair<int, float> settings[] = { { 5, 0.45f },  { 2, 0.3f },   { 3, 0.7f },  { 13, 0.2f }, { 14, 0.8f },
                                               { 15, 0.35f }, { 16, 0.95f }, { 28, 0.7f }, { 4, 0.7f } };
    for (auto [index, value] : settings)
        plugin->getParameters()[index]->setValueNotifyingHost (value);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    constexpr int blocks = 24;
    juce::Random random (11);
    juce::AudioBuffer<float> output (2, 512 * blocks);
    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, 512 * block, buffer, ch, 0, 512);
    }
    plugin->releaseResources();
    ASSERT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 0.01f);

    const auto bytes = (size_t) output.getNumSamples() * sizeof (float);
    const juce::File reference (KORRIN_REFERENCE_OUTPUT);
#if KORRIN_COMPARE_WITH_REFERENCE
    juce::MemoryBlock expected;
    ASSERT_TRUE (reference.loadFileAsData (expected)) << "no reference output: run the Linux build's host tests first";
    ASSERT_EQ (expected.getSize(), 2 * bytes);
    const auto* e = static_cast<const float*> (expected.getData());
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - e[ch * output.getNumSamples() + i]));
    std::cout << "largest difference from the reference build: " << worst << "\n";
    EXPECT_LE (worst, 1e-6f);
#else
    juce::FileOutputStream out (reference);
    ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
    for (int ch = 0; ch < 2; ++ch)
        ASSERT_TRUE (out.write (output.getReadPointer (ch), bytes));
#endif
}

// GRID through the VST3 interface: the host's play head gives tempo and position, and every
// auto-triggered event starts on a sixteenth line, whatever the block size.
TEST_F (HostedPlugin, GridPutsEventsOnTheHostsLines)
{
    constexpr int line = 6000, length = 4 * 48000; // sixteenths at 120 BPM, 48 kHz
    for (const int size : { 64, 500, 512, 2048 })
    {
        const auto everyBlock = korrin::test::HostTimeline::Reports::everyBlock;
        const auto wet = renderGrid (everyBlock, 120.0, 3, 0.5f, length, size);
        const auto dry = renderGrid (everyBlock, 120.0, 3, 0.0f, length, size); // no event at AMOUNT 0
        ASSERT_EQ (wet.size(), (size_t) length);
        const auto edges = korrin::test::gridRecording::eventEdges (wet, dry);
        for (size_t k = 0; k < edges.size(); k += 2) // the starts
            EXPECT_EQ (edges[k] % line, 0) << "an event at " << edges[k] << ", blocks of " << size;
        EXPECT_GE (edges.size(), 3u) << "blocks of " << size;
    }
}

// The tempo and division table through the VST3 interface, for each way a host tells its
// time: every auto-triggered event starts and ends on a line of the host's grid.
TEST_F (HostedPlugin, GridHoldsAtEveryTempoAndDivisionHoweverTheHostReports)
{
    using Reports = korrin::test::HostTimeline::Reports;
    constexpr double rate = 48000.0;
    constexpr int block = 500;                                   // lines fall anywhere in a block
    const float perQuarter[] = { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f }; // the tempo bar's divisions
    for (const auto reports : { Reports::everyBlock, Reports::roundedTicks, Reports::onChanges })
        for (const double bpm : { 40.0, 60.0, 90.0, 100.0, 120.0, 140.0, 174.0, 300.0 })
            for (int division = 0; division < 5; ++division)
            {
                const auto spacingPpq = 1.0 / perQuarter[division];
                const auto lineOf = [&] (std::int64_t k) { return std::llround ((double) k * spacingPpq * 60.0 / bpm * rate); };
                const auto length = (int) std::max (8.0 * rate, (double) lineOf (32)); // every instance draws its own events
                const auto wet = renderGrid (reports, bpm, division, 0.6f, length, block);
                const auto dry = renderGrid (reports, bpm, division, 0.0f, length, block);
                ASSERT_EQ (wet.size(), (size_t) length);
                std::set<std::int64_t> lines;
                for (std::int64_t k = 0; lineOf (k) <= length; ++k)
                    lines.insert (lineOf (k));
                const auto edges = korrin::test::gridRecording::eventEdges (wet, dry);
                const auto off = std::count_if (edges.begin(), edges.end(), [&] (auto e) { return lines.count (e) == 0; });
                EXPECT_GE (edges.size(), 3u) << (int) reports << ", " << bpm << " BPM, division " << division; // two starts
                EXPECT_EQ (off, 0) << (int) reports << ", " << bpm << " BPM, division " << division;
            }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

// The factory .vstpreset files load into the built VST3 as a VST3 host loads them.
TEST_F (HostedPlugin, FactoryPresetFilesLoadWithTheirValues)
{
    const auto presets = korrin::presetExpectations();
    ASSERT_GE (presets.size(), 16u);
    for (const auto& preset : presets)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (juce::File (KORRIN_VST3_PRESETS_DIR).getChildFile (preset.name + ".vstpreset").loadFileAsData (bytes))
            << preset.name;
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (setVstPreset (*plugin, bytes)) << preset.name;
        korrin::expectPresetValues (*plugin, preset);

        // The host checks the class ID: the same file for another plug-in is refused.
        auto other = bytes;
        static_cast<char*> (other.getData())[8] = 'F';
        EXPECT_FALSE (setVstPreset (*load(), other));
    }
}

TEST_F (HostedPlugin, PatternChoiceFollowsTheHostAndShowsANotesPick)
{
    auto plugin = load(), second = load();
    ASSERT_TRUE (plugin != nullptr && second != nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (KORRIN_VST3_PRESETS_DIR).getChildFile ("Pattern Breaks.vstpreset").loadFileAsData (bytes));
    korrin::test::expectPatternChoiceFromTheHost (
        *plugin, *second, [&bytes] (juce::AudioPluginInstance& p) { EXPECT_TRUE (setVstPreset (p, bytes)); });
}

TEST_F (HostedPlugin, WhatIsSavedIsWhatWasSet)
{
    // Tempo sync on /16 (the factory preset that chooses it) at 120 BPM: RATE is saved as set.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (KORRIN_VST3_PRESETS_DIR).getChildFile ("Grid Sixteenths.vstpreset").loadFileAsData (bytes));
    auto synced = load(), second = load();
    ASSERT_TRUE (synced != nullptr && second != nullptr);
    ASSERT_TRUE (setVstPreset (*synced, bytes));
    korrin::test::expectRateSavedAsSet (*synced, *second);

    auto played = load(), restored = load(), later = load();
    ASSERT_TRUE (played != nullptr && restored != nullptr && later != nullptr);
    korrin::test::expectControllersHeld (*played, *restored, *later);
}
