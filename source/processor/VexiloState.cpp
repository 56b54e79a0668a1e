#include "processor/VexiloProcessor.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
constexpr const char* stateTag = "VexiloState";

/** Whether a processing instruction ("<?") stands anywhere but at the start, where the XML
    declaration goes. JUCE 7's parser never returns from one followed by text inside an
    element ("<V><??>T"), and no state the plug-in writes has one. */
bool hasInnerProcessingInstruction (const char* text, size_t length)
{
    const std::string_view t (text, length);
    const auto start = t.find_first_not_of (" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    const auto from = t.compare (start, 2, "<?") == 0 ? start + 2 : start;
    return t.find ("<?", from) != std::string_view::npos;
}

/** Whether a hexadecimal character reference ("&#x41;") runs into the end of the text.
    JUCE 7's parser steps over the character that ends the digits, which there is the
    terminating zero, and reads on past the end of the string. */
bool hasHexReferenceAtTheEnd (const char* text, size_t length)
{
    const std::string_view t (text, length);
    for (auto at = t.find ("&#"); at != std::string_view::npos; at = t.find ("&#", at + 2))
    {
        if (at + 2 >= t.size() || (t[at + 2] != 'x' && t[at + 2] != 'X'))
            continue;
        auto end = at + 3;
        while (end < t.size() && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) t[end]) >= 0)
            ++end;
        if (end == t.size())
            return true;
    }
    return false;
}

juce::String slotAttribute (int index)
{
    return "p" + juce::String (index);
}

/** The element inside a state blob: magic, unsigned length (limited to the bytes that are
    there), UTF-8 text ending early at a zero byte. Null for anything malformed, including
    what JUCE's parser cannot take: invalid UTF-8 (it would read past the end of a cut-off
    multi-byte sequence), inner processing instructions (it would never return) and a
    character reference cut off by the end (it would read past the end). */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto declared = (juce::uint32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared == 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    auto length = (size_t) std::min<juce::uint64> (declared, (juce::uint64) sizeInBytes - 8);
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);
    if (!juce::CharPointer_UTF8::isValidString (text, (int) length) || hasInnerProcessingInstruction (text, length) ||
        hasHexReferenceAtTheEnd (text, length))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}
} // namespace

void VexiloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);
    for (int i = 0; i < korrin::kNumSlots; ++i)
        xml.setAttribute (slotAttribute (i), (double) slotValue (i));
    xml.setAttribute ("apiKey", apiKey);

    destData.reset();
    copyXmlToBinary (xml, destData);
}

void VexiloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlob (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (stateTag))
        return;

    for (int i = 0; i < korrin::kNumSlots; ++i)
    {
        const auto name = slotAttribute (i);
        if (!xml->hasAttribute (name))
            continue;

        const auto value = (float) xml->getStringAttribute (name).getDoubleValue();
        if (!std::isfinite (value))
            continue; // a non-finite value would poison the filters; treat it as missing

        setSlot (i, value);
        pushToHost (i, value);
    }

    apiKey = xml->getStringAttribute ("apiKey");

    if (isPrepared.load())
    {
        updateMetaFilter();
        updateSideEQ();
    }
}
