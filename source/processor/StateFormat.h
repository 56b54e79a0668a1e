#pragma once

#include "GlitchPattern.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** The saved state's format, in one place: an element <VexiloState> with one attribute per
    slot ("p0" .. "p40", the value as a decimal number) and the plug-in's text attributes,
    wrapped as JUCE's binary XML ("VC2!", a 32-bit little-endian length, UTF-8 text). The
    processor, the preset tools and the renderer all read and write it through here. */
namespace korrin::state
{

inline constexpr const char* tagName = "VexiloState";
inline constexpr const char* apiKeyAttribute = "apiKey";
// The project's recall: the tempo division (-1 for none) and the loaded sample's file.
inline constexpr const char* tempoDivisionAttribute = "tempoDivision";
inline constexpr const char* sampleFileAttribute = "sampleFile";
inline constexpr const char* sampleLengthAttribute = "sampleLength";
inline constexpr const char* sampleRateAttribute = "sampleRate";
// The instance's seed, from which REPEAT's draws are keyed: a decimal 64-bit number.
inline constexpr const char* seedAttribute = "seed";

/** A loaded sample as a state names it: the file's absolute path, its length in samples
    and its sample rate, so that a recall can tell the same file from a changed one. */
struct SampleIdentity
{
    juce::String path;
    juce::int64 length = 0;
    double sampleRate = 0.0;

    bool isValid() const { return juce::File::isAbsolutePath (path) && length > 0 && sampleRate > 0.0; }
};

/** Writes the sample's attributes (nothing for an invalid identity). */
void writeSample (juce::XmlElement& element, const SampleIdentity& sample);

/** What an element says of the sample: nothing when it names none; an invalid identity when
    its attributes do not read as a whole. */
std::optional<SampleIdentity> readSample (const juce::XmlElement& element);

/** The tempo division an element names (-1 .. 4), or nothing when it names none or one that
    does not read. */
std::optional<int> readTempoDivision (const juce::XmlElement& element);

/** The seed an element names, or nothing when it names none or one that does not read
    (anything but 1 to 20 decimal digits within 64 bits). */
std::optional<std::uint64_t> readSeed (const juce::XmlElement& element);
void writeSeed (juce::XmlElement& element, std::uint64_t seed);

/** PATTERN's patterns: one child element, versioned, naming the chosen pattern, when a note's
    pick takes over (`switch`: "bar" or "end", the pattern's end) and each pattern that is not
    empty by its number (1 to 12) and its line of text. */
inline constexpr const char* patternsTag = "Patterns";
inline constexpr int patternsVersion = 1;

/** Adds the child for `bank` (nothing when every pattern is empty and the first is chosen,
    so that a state without patterns reads as it always has). */
void writePatterns (juce::XmlElement& element, const PatternBank& bank);

/** The patterns an element's child names: empty ones and the first chosen when it names
    none. A pattern whose number or text does not read is left empty; the first child of
    the tag counts, unknown attributes are skipped, the chosen number is limited to 1..12. */
PatternBank readPatterns (const juce::XmlElement& element);

/** "p17" for slot 17. */
juce::String slotAttribute (int slot);

/** The slot of an attribute spelt exactly "p0".."p40", or -1. */
int slotOfAttribute (const juce::String& attribute);

/** A state element naming these (slot, value) pairs, in their order; an optional slot at
    its default is left out. */
std::unique_ptr<juce::XmlElement> makeElement (const std::vector<std::pair<int, float>>& values);

/** The binary wrapper around an element, as a host stores it. */
juce::MemoryBlock wrap (const juce::XmlElement& element);

/** Whether the bytes start with the binary wrapper's magic word and hold more than its header. */
bool hasWrapperMagic (const void* data, size_t sizeInBytes);

/** The state element inside a wrapper, or null for anything malformed or any other element:
    a wrong magic word, a length beyond the data, text that is not well-formed UTF-8, and
    text that JUCE's XML parser cannot take safely (see StateFormat.cpp). */
std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes);

/** The state element in UTF-8 text (up to a zero byte), through the same checks as
    `unwrap`; null for anything else. */
std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t length);

/** The slot values an element names, finite ones only, in slot order; then each optional
    slot, within its range, or at its default when the element does not name it. */
std::vector<std::pair<int, float>> readSlots (const juce::XmlElement& element);

/** A saved state from a file's bytes, either wrapped as a host stores it or as the XML text
    of a state element (the form the preset files use). Empty when it is neither. */
juce::MemoryBlock fromFileData (const juce::MemoryBlock& bytes);

} // namespace korrin::state
