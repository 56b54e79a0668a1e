// Arbitrary bytes as a saved state: restoring them, saving again and processing a few
// blocks must never crash, and the output must stay finite. What was saved must restore
// to itself.
#include "FactoryPresets.h"
#include "FuzzSupport.h"
#include "ProjectState.h"

#include <cstdint>
#include <cmath>
#include <cstring>

using namespace korrin;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = fuzz::processor();
    if (!p.isPreparedToPlay())
        p.prepareToPlay (48000.0, 256);

    p.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    juce::Random noise (7);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 3; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, noise.nextFloat() - 0.5f);
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        fuzz::processChecked (p, buffer, midi);
    }

    // The same bytes as a user preset's file: through the state format's checks and the
    // preset reader, never a crash, and the part it sets has finite values only.
    const juce::MemoryBlock bytes (data, size);
    juce::String why;
    if (const auto xml = readStateFile (bytes, why))
        if (const auto preset = presets::parsePreset (xml->toString(), "fuzz.xml", why, presets::PresetOrigin::user))
            for (const auto value : preset->project (p.currentProject()).slots)
                if (!std::isfinite (value))
                    fuzz::fail ("a preset set a value that is not finite");

    // A state the plug-in wrote is one it reads back unchanged.
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (again != saved)
        fuzz::fail ("a saved state did not restore to itself");
    return 0;
}
