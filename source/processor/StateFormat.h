#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

/** The saved state's format, in one place: an element <VexiloState> with one attribute per
    slot ("p0" .. "p35", the value as a decimal number) and the plug-in's text attributes,
    wrapped as JUCE's binary XML ("VC2!", a 32-bit little-endian length, UTF-8 text). The
    processor, the preset tools and the renderer all read and write it through here. */
namespace korrin::state
{

inline constexpr const char* tagName = "VexiloState";
inline constexpr const char* apiKeyAttribute = "apiKey";

/** "p17" for slot 17. */
juce::String slotAttribute (int slot);

/** The slot of an attribute spelt exactly "p0".."p35", or -1. */
int slotOfAttribute (const juce::String& attribute);

/** A state element naming these (slot, value) pairs, in their order. */
std::unique_ptr<juce::XmlElement> makeElement (const std::vector<std::pair<int, float>>& values);

/** The binary wrapper around an element, as a host stores it. */
juce::MemoryBlock wrap (const juce::XmlElement& element);

/** Whether the bytes start with the binary wrapper's magic word and hold more than its header. */
bool hasWrapperMagic (const void* data, size_t sizeInBytes);

/** The state element inside a wrapper, or null for anything malformed or any other element:
    a wrong magic word, a length beyond the data, text that is not well-formed UTF-8, and
    text that JUCE's XML parser cannot take safely (see StateFormat.cpp). */
std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes);

/** The slot values an element names, finite ones only, in slot order. */
std::vector<std::pair<int, float>> readSlots (const juce::XmlElement& element);

/** A saved state from a file's bytes, either wrapped as a host stores it or as the XML text
    of a state element (the form the preset files use). Empty when it is neither. */
juce::MemoryBlock fromFileData (const juce::MemoryBlock& bytes);

} // namespace korrin::state
