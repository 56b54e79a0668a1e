#pragma once

#include "VstPresetFile.h"
#include "support/AudioFiles.h"

namespace korrin::test
{

/** The one WAV file an Ardour export wrote into `folder` (empty if there is not exactly one). */
inline juce::AudioBuffer<float> readExport (const juce::File& folder)
{
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    return files.size() == 1 ? readWav (files[0]) : juce::AudioBuffer<float>();
}

/** Writes `state` over the plug-in's state in the saved session. */
inline bool writeState (const char* format, const juce::File& session, const juce::MemoryBlock& state)
{
    if (juce::String (format) == "VST3")
    {
        // The component state is a .vstpreset, base64 in the session file.
        const auto file = session.getChildFile ("korrin.ardour");
        auto text = file.loadFileAsString();
        const auto begin = text.indexOf ("<chunk>") + 7, end = text.indexOf ("</chunk>");
        if (begin < 7 || end < begin)
            return false;
        const auto preset = korrin::presets::makeVstPreset (state, korrin::presets::componentClassId());
        text = text.substring (0, begin) + juce::Base64::toBase64 (preset.getData(), preset.getSize()) + text.substring (end);
        return file.replaceWithText (text);
    }
    // LV2: the state folder the session names holds JUCE's base64 of the state.
    const auto states = session.getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl");
    if (states.size() != 1)
        return false;
    auto text = states[0].loadFileAsString();
    const auto begin = text.indexOf ("StateString> \"") + 14;
    const auto end = text.indexOfChar (begin, '"');
    if (begin < 14 || end < begin)
        return false;
    return states[0].replaceWithText (text.substring (0, begin) + state.toBase64Encoding() + text.substring (end));
}

} // namespace korrin::test
