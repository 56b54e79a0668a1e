#pragma once

#include "FactoryPresets.h"

namespace korrin::presets
{

/** Adds the factory presets to a built LV2 bundle: writes `preset-STEM.ttl` for each (its
    label, comment and the state the plug-in's LV2 client restores) and declares each one in
    `manifest.ttl`, once however often it runs. Returns an error line or "". */
juce::String addLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const std::vector<FactoryPreset>& presets);

/** The preset's URI: the plug-in URI, ":preset-" and the file stem. */
juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPreset& preset);

} // namespace korrin::presets
