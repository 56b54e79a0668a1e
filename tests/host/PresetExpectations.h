#pragma once

// What each factory preset file says a host must see once it is loaded.
#include "ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <map>

namespace korrin
{
// Host parameter ID of each slot, by slot number ("" where the slot has none).
inline const std::array<const char*, 44> slotIds{
    { "amount", "rate", "crush",  "pitch",  "sfreq1", "sfreq2",  "sfreq3",        "sfreq4", "swid1",  "swid2",   "swid3", "swid4",
      "mfreq",  "mres", "mlfo",   "mdepth", "mtype",  "gain",    "mode",          "drywet", "freeze", "reverse", "",      "gmix",
      "gtime",  "gfb",  "gpitch", "gspray", "pan",    "panrate", "pandep",        "",       "",       "",        "",      "menv",
      "",       "",     "",       "",       "",       "pattern", "patternchoice", "" }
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
        // PATTERN CHOICE is the pattern a preset's <Patterns chosen=...> names, where it names none itself.
        if (const auto* patterns = xml->getChildByName ("Patterns"); patterns != nullptr && !xml->hasAttribute ("p42"))
            e.values["patternchoice"] = (float) juce::jlimit (1, 12, patterns->getIntAttribute ("chosen", 1));
        result.push_back (e);
    }
    return result;
}

/** The host parameters of `plugin`, found by name, that differ from the preset's (the value
    it names, or the default), as "id: shown, expected" lines; empty when none does. */
inline juce::StringArray presetValuesDiffering (juce::AudioPluginInstance& plugin, const PresetExpectation& preset)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* p : plugin.getParameters())
        byName[p->getName (100)] = p;
    juce::StringArray differing;
    for (const auto& e : expectedParameters)
    {
        if (byName.count (e.name) != 1)
        {
            differing.add (juce::String (e.id) + ": missing");
            continue;
        }
        const auto named = preset.values.find (e.id);
        auto value = named != preset.values.end() ? named->second : e.defaultValue;
        // A restore sets each parameter through its range, which keeps a step of 0.01 from
        // the minimum: a default of 0.707 arrives as 0.71.
        value = e.minimum + 0.01f * std::round ((value - e.minimum) / 0.01f);
        const auto expected = (value - e.minimum) / (e.maximum - e.minimum), shown = byName[e.name]->getValue();
        if (std::abs (shown - expected) > 1.0e-4f)
            differing.add (juce::String (e.id) + ": " + juce::String (shown) + ", expected " + juce::String (expected));
    }
    return differing;
}

/** Checks every host parameter of `plugin` against the preset, once the host has read them
    again: the plug-in asks it to from its message thread after the state has loaded, and the
    host takes the request on its own (both run here, for up to two seconds). */
inline void expectPresetValues (juce::AudioPluginInstance& plugin, const PresetExpectation& preset)
{
    auto differing = presetValuesDiffering (plugin, preset);
    for (int waited = 0; !differing.isEmpty() && waited < 2000; waited += 10)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        differing = presetValuesDiffering (plugin, preset);
    }
    EXPECT_TRUE (differing.isEmpty()) << preset.name << ": " << differing.joinIntoString ("; ");
}
} // namespace korrin
