#pragma once

// What each factory preset file says a host must see once it is loaded.
#include "ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <map>

namespace korrin
{
// Host parameter ID of each slot, by slot number ("" where the slot has none).
inline const std::array<const char*, 36> slotIds{
    { "amount", "rate", "crush",  "pitch",  "sfreq1", "sfreq2",  "sfreq3", "sfreq4", "swid1",  "swid2",   "swid3", "swid4",
      "mfreq",  "mres", "mlfo",   "mdepth", "mtype",  "gain",    "mode",   "drywet", "freeze", "reverse", "",      "gmix",
      "gtime",  "gfb",  "gpitch", "gspray", "pan",    "panrate", "pandep", "",       "",       "",        "",      "menv" }
};

struct PresetExpectation
{
    juce::String name;
    std::map<juce::String, float> values; // host parameter ID to the real value it names
    std::map<int, float> slots;           // every slot the file names, to its value
};

/** Every preset file in the repository's preset folder. */
inline std::vector<PresetExpectation> presetExpectations()
{
    std::vector<PresetExpectation> result;
    for (const auto& file : juce::File (KORRIN_PRESETS_DIR).findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        const auto xml = juce::parseXML (file);
        if (xml == nullptr)
            continue;
        PresetExpectation e{ xml->getStringAttribute ("name"), {}, {} };
        for (size_t slot = 0; slot < slotIds.size(); ++slot)
            if (const auto attribute = "p" + juce::String (slot); xml->hasAttribute (attribute))
            {
                e.slots[(int) slot] = (float) xml->getDoubleAttribute (attribute);
                if (*slotIds[slot] != 0)
                    e.values[slotIds[slot]] = e.slots[(int) slot];
            }
        result.push_back (e);
    }
    return result;
}

/** Checks every host parameter of `plugin`, found by name, against the preset: the value
    it names, or the default. */
inline void expectPresetValues (juce::AudioPluginInstance& plugin, const PresetExpectation& preset)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* p : plugin.getParameters())
        byName[p->getName (100)] = p;
    for (const auto& e : expectedParameters)
    {
        ASSERT_EQ (byName.count (e.name), 1u) << e.name;
        const auto named = preset.values.find (e.id);
        auto value = named != preset.values.end() ? named->second : e.defaultValue;
        // A restore sets each parameter through its range, which keeps a step of 0.01 from
        // the minimum: a default of 0.707 arrives as 0.71.
        value = e.minimum + 0.01f * std::round ((value - e.minimum) / 0.01f);
        EXPECT_NEAR (byName[e.name]->getValue(), (value - e.minimum) / (e.maximum - e.minimum), 1.0e-4)
            << preset.name << ": " << e.id;
    }
}
} // namespace korrin
