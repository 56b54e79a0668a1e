#pragma once

#include <juce_core/juce_core.h>

namespace korrin::presets
{

/** The plug-in's VST3 component class ID as a .vstpreset header spells it: 32 upper-case
    hex digits of the 16 bytes, in order. */
juce::String componentClassId();

/** A .vstpreset file: the "VST3" header with the class ID, the component state `state` as
    the only data, and a chunk list naming it ("Comp"). All integers little-endian. */
juce::MemoryBlock makeVstPreset (const juce::MemoryBlock& state, const juce::String& classId);

/** What a .vstpreset holds: its class ID and its component state chunk. */
struct VstPresetContents
{
    juce::String classId;
    juce::MemoryBlock componentState;
};

/** Reads a .vstpreset; returns false if it is not one or has no "Comp" chunk. */
bool readVstPreset (const juce::MemoryBlock& file, VstPresetContents& contents);

} // namespace korrin::presets
