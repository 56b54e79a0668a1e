#pragma once

#include "support/AudioFiles.h"

namespace korrin::test
{

/** The one WAV file an Ardour export wrote into `folder` (empty if there is not exactly one). */
inline juce::AudioBuffer<float> readExport (const juce::File& folder)
{
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    return files.size() == 1 ? readWav (files[0]) : juce::AudioBuffer<float>();
}

} // namespace korrin::test
