/*
 * Packs a component state into .vstpreset bytes and unpacks it again, entirely in memory. The
 * writer puts down a 48-byte header, the state and then a one-entry chunk list; the reader goes
 * from the header's offset to that list and from its entry back to the state.
 */
#include "VstPresetFile.h"

#include <cstring>

namespace korrin::presets
{
namespace
{
constexpr int headerSize = 4 + 4 + 32 + 8; // "VST3", version, class ID, chunk-list offset
constexpr int listEntrySize = 4 + 8 + 8;   // chunk ID, offset, size

juce::String hex32 (juce::uint32 value)
{
    // Padding keeps leading zeros, so 0x1A becomes "0000001A" and four words always join to 32
    // digits.
    return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 8).toUpperCase();
}
} // namespace

juce::String componentClassId()
{
    // JUCE's VST3 wrapper (without VST2 replacement) declares the component's class ID from
    // two fixed words and the manufacturer and plug-in codes.
    return hex32 (0xABCDEF01u) + hex32 (0x9182FAEBu) + hex32 ((juce::uint32) JucePlugin_ManufacturerCode) +
           hex32 ((juce::uint32) JucePlugin_PluginCode);
}

juce::MemoryBlock makeVstPreset (const juce::MemoryBlock& state, const juce::String& classId)
{
    jassert (classId.length() == 32);
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    // The list starts right behind the state: 100 bytes of state put it at 48 + 100 = 148.
    const auto listOffset = (juce::int64) headerSize + (juce::int64) state.getSize();
    out.writeInt64 (listOffset);
    out.write (state.getData(), state.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) state.getSize());
    return out.getMemoryBlock();
}

bool readVstPreset (const juce::MemoryBlock& file, VstPresetContents& contents)
{
    juce::MemoryInputStream in (file, false);
    char magic[4] = {};
    if (in.read (magic, 4) != 4 || std::memcmp (magic, "VST3", 4) != 0 || in.readInt() != 1)
        return false;
    char classId[32] = {};
    if (in.read (classId, 32) != 32)
        return false;
    // Set before the list is checked, so contents may be half filled when the result is false.
    contents.classId = juce::String (classId, 32);
    const auto listOffset = in.readInt64();
    // The 8 bytes held back are the list's "List" mark and entry count.
    if (listOffset < headerSize || listOffset > (juce::int64) file.getSize() - 8 || !in.setPosition (listOffset))
        return false;
    if (in.read (magic, 4) != 4 || std::memcmp (magic, "List", 4) != 0)
        return false;
    const auto entries = in.readInt();
    // The count comes from the file; the remaining-bytes test ends the loop if it promises more
    // entries than there are.
    for (int i = 0; i < entries && in.getNumBytesRemaining() >= listEntrySize; ++i)
    {
        char id[4] = {};
        in.read (id, 4);
        const auto offset = in.readInt64();
        const auto size = in.readInt64();
        if (std::memcmp (id, "Comp", 4) != 0)
            continue;
        if (offset < headerSize || size < 0 || offset + size > listOffset)
            return false;
        contents.componentState = juce::MemoryBlock (static_cast<const char*> (file.getData()) + offset, (size_t) size);
        return true;
    }
    return false;
}

} // namespace korrin::presets
