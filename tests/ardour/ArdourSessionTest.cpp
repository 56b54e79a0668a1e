// A real DAW: headless Ardour records its generator, inserts the plug-in (VST3 and LV2),
// sets parameters through its automation controls, saves, reloads and exports. The test
// judges by what Ardour printed, the plug-in state saved in the session and the exports.
#include "FactoryPresets.h"
#include "PresetLibrary.h"
#include "VexiloProcessor.h"
#include "ArdourExport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

using korrin::test::readExport;

namespace
{
struct Format
{
    const char* name;
    const char* bundle;
};

const Format formats[] = { { "VST3", KORRIN_VST3_BUNDLE }, { "LV2", KORRIN_LV2_BUNDLE } };

std::map<juce::String, juce::String> readResults (const juce::File& log)
{
    std::map<juce::String, juce::String> results;
    juce::StringArray lines;
    log.readLines (lines);
    for (const auto& line : lines)
        if (line.startsWith ("KORRIN "))
            results[line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false)] =
                line.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false);
    return results;
}

/** The plug-in's own saved state as Ardour stored it in the session. */
std::unique_ptr<juce::XmlElement> savedPluginState (const juce::String& format, const juce::File& session)
{
    if (format == "VST3")
    {
        // The component state chunk, base64 in the session file, holds JUCE's binary XML.
        const auto text = session.getChildFile ("korrin.ardour").loadFileAsString();
        const auto chunk = text.fromFirstOccurrenceOf ("<chunk>", false, false).upToFirstOccurrenceOf ("</chunk>", false, false);
        juce::MemoryOutputStream decoded;
        if (!juce::Base64::convertFromBase64 (decoded, chunk))
            return nullptr;
        const std::string bytes (static_cast<const char*> (decoded.getData()), decoded.getDataSize());
        // The element ends at its closing tag when it has children (patterns), else at "/>".
        const auto begin = bytes.find ("<VexiloState");
        if (begin == std::string::npos)
            return nullptr;
        const auto closing = bytes.find ("</VexiloState>", begin), empty = bytes.find ("/>", begin);
        const auto end = closing != std::string::npos ? closing + 14 : empty != std::string::npos ? empty + 2 : std::string::npos;
        if (end == std::string::npos)
            return nullptr;
        return juce::parseXML (juce::String (bytes.substr (begin, end - begin)));
    }

    // LV2: the state file of the plug-in's folder holds JUCE's base64 of the state blob.
    auto states = session.getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl");
    if (states.isEmpty())
        return nullptr;
    // Each save writes a new state folder: the newest is the session's.
    std::sort (states.begin(), states.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getLastModificationTime() < b.getLastModificationTime(); });
    const auto text = states.getLast().loadFileAsString();
    const auto encoded = text.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock blob;
    if (!blob.fromBase64Encoding (encoded))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

struct Level
{
    double rmsDb;
    float peak;
    bool finite;
};

Level measure (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    float peak = 0.0f;
    bool finite = true;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto x = audio.getSample (ch, i);
            finite = finite && std::isfinite (x);
            peak = std::max (peak, std::abs (x));
            sum += (double) x * x;
        }
    const auto count = std::max (1, audio.getNumChannels() * audio.getNumSamples());
    return { 10.0 * std::log10 (sum / count + 1e-30), peak, finite };
}

/** The two factory presets loaded through Ardour's preset list (LV2 presets; VST3 .vstpreset
    files, which Ardour 7 loads without locking up only with the VST3 wrapper's patch): the
    session saved with each holds its values, and each export sounds as the preset does
    in-process. */
void checkPresets (const juce::String& format, const juce::File& work)
{
    const auto dry = readExport (work.getChildFile ("export/bypassed"));
    ASSERT_EQ (dry.getNumChannels(), 2);

    juce::String error;
    const auto factory = korrin::presets::factoryPresets (error);
    korrin::PresetLibrary library (juce::File{});
    std::vector<juce::AudioBuffer<float>> exports;
    for (const auto* name : { "Lo-Fi Radio", "Fifth Harmony" })
    {
        const auto stem = "preset-" + juce::String (name).replace (" ", "-");
        EXPECT_EQ (readResults (work.getChildFile (stem + ".log"))["preset"], name);

        // The session saved with the preset holds the values it names.
        const auto state = savedPluginState (format, work.getChildFile (stem + "-session"));
        ASSERT_NE (state, nullptr) << name;
        const auto* preset = korrin::presets::findPreset (factory, name);
        ASSERT_NE (preset, nullptr);
        for (auto [slot, value] : preset->values)
            EXPECT_FLOAT_EQ ((float) state->getDoubleAttribute ("p" + juce::String (slot)), value) << name << " p" << slot;

        // Its export sounds as the preset does here, on the same recording.
        const auto& entries = library.entries();
        const auto entry =
            std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.isFactory && e.name == name; });
        ASSERT_NE (entry, entries.end());
        const auto blob = entry->preset->stateBlob();
        auto processor = std::make_unique<VexiloProcessor>();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        processor->prepareToPlay (48000.0, 1024);
        auto expected = dry;
        juce::MidiBuffer none;
        for (int start = 0; start < expected.getNumSamples(); start += 1024)
        {
            juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start,
                                            std::min (1024, expected.getNumSamples() - start));
            processor->processBlock (block, none);
        }
        exports.push_back (readExport (work.getChildFile ("export/" + stem)));
        const auto exported = measure (exports.back());
        EXPECT_TRUE (exported.finite);
        EXPECT_NEAR (exported.rmsDb, measure (expected).rmsDb, 0.5) << name;
        std::cout << name << " through Ardour: " << exported.rmsDb << " dBFS RMS (here: " << measure (expected).rmsDb << ")\n";
    }
    // Two presets, two sounds: their exports differ by about as much as they hold. (Their
    // levels alone may be alike: the backend's sine is not the same in every run.)
    ASSERT_TRUE (exports[0].getNumSamples() == exports[1].getNumSamples() && exports[0].getNumChannels() == 2);
    auto difference = exports[0];
    for (int ch = 0; ch < 2; ++ch)
        difference.addFrom (ch, 0, exports[1], ch, 0, difference.getNumSamples(), -1.0f);
    const auto louder = std::max (measure (exports[0]).rmsDb, measure (exports[1]).rmsDb);
    std::cout << "The two exports differ by " << measure (difference).rmsDb << " dBFS RMS\n";
    EXPECT_GT (measure (difference).rmsDb, louder - 6.0);
}

class ArdourSession : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (ArdourSession, SavesReloadsAndExportsThePlugin)
{
    const auto& format = GetParam();
    const auto work = juce::File (KORRIN_ARDOUR_WORK_DIR).getChildFile (format.name);
    const auto command = juce::String ("'") + KORRIN_ARDOUR_SCRIPT + "' " + format.name + " '" + format.bundle + "' '" +
                         work.getFullPathName() + "' '" + KORRIN_VST3_PRESETS_DIR + "'";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;

    auto setup = readResults (work.getChildFile ("setup.log"));
    auto verify = readResults (work.getChildFile ("active.log"));
    EXPECT_EQ (setup["rate"], "48000");
    EXPECT_GT (setup["recorded-samples"].getIntValue(), 2 * 48000);
    EXPECT_EQ (setup["inserted"], "Korrin Drift");
    EXPECT_EQ (verify["reloaded"], "Korrin Drift");
    if (juce::String (format.name) == "VST3")
    {
        // Ardour shows VST3 values normalised; it shows 0 for every JUCE LV2 property after
        // a reload, so those are judged by the saved state and the sound alone.
        EXPECT_NEAR (verify["reloaded-Gain"].getDoubleValue(), 34.0 / 80.0, 1e-4);
        EXPECT_NEAR (verify["reloaded-Mode"].getDoubleValue(), 3.0 / 5.0, 1e-4);
    }

    const auto state = savedPluginState (format.name, work.getChildFile ("session"));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getTagName(), "VexiloState");
    EXPECT_FLOAT_EQ ((float) state->getDoubleAttribute ("p17"), -6.0f); // gain
    EXPECT_FLOAT_EQ ((float) state->getDoubleAttribute ("p18"), 3.0f);  // mode GATER

    const auto active = readExport (work.getChildFile ("export/active"));
    const auto bypassed = readExport (work.getChildFile ("export/bypassed"));
    ASSERT_EQ (active.getNumChannels(), 2);
    ASSERT_EQ (active.getNumSamples(), bypassed.getNumSamples());
    EXPECT_GT (active.getNumSamples(), 2 * 48000);

    const auto wet = measure (active), dry = measure (bypassed);
    EXPECT_TRUE (wet.finite);
    EXPECT_GT (dry.rmsDb, -40.0); // the recorded sine is not silence
    EXPECT_LT (wet.peak, 1.0f);   // nor clipped
    EXPECT_NEAR (wet.rmsDb - dry.rmsDb, -6.0, 0.1) << "active " << wet.rmsDb << " dB, bypassed " << dry.rmsDb << " dB";
    checkPresets (format.name, work);
    std::cout << format.name << ": active " << wet.rmsDb << " dBFS RMS, bypassed " << dry.rmsDb << " dBFS RMS, peak " << wet.peak
              << "\n";
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourSession, ::testing::ValuesIn (formats),
                          [] (const auto& test) { return std::string (test.param.name); });
