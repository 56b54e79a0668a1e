#include "StateFormat.h"

#include "ParameterTable.h"
#include "PatternLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace korrin::state
{
namespace
{
constexpr juce::uint32 magic = 0x21324356; // "VC2!" read as a little-endian word

/** Whether the bytes are UTF-8 that JUCE's decoder reads as they stand: no cut-off or stray
    sequences and no overlong forms. JUCE's own check lets "\xc0\xbc" through, which its
    decoder reads as '<': markup hidden from the byte-level checks below. Surrogate code
    points stay allowed, as JUCE writes them when a string holds one. */
bool isWellFormedUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // Continuation bytes after the lead, and the least code point that needs them.
        const auto extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : 0;
        if (extra == 0 || length - i - 1 < (size_t) extra)
            return false;
        auto codePoint = (juce::uint32) (lead & (0x3f >> extra));
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        const juce::uint32 least[] = { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < least[extra] || codePoint > 0x10ffff)
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}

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

/** Whether the text has more '<' than any state could need. JUCE's parser recurses once
    per nested element, so a deep nest overflows the stack (seen: 10 000 levels, 30 kB, on
    an 8 MB stack). Every tag takes a '<'; a state the plug-in writes has two. */
bool hasTooManyTags (const char* text, size_t length)
{
    constexpr std::ptrdiff_t maxTags = 256;
    return std::count (text, text + length, '<') > maxTags;
}

/** Whether a '&' starts anything but one of the five predefined entities or a complete
    character reference ("&#65;", "&#x41;"). JUCE 7's parser reads past the end of its
    string on a hexadecimal reference cut off by the end, and expands other names by parsing
    them again as text, where the same happens. No state the plug-in writes has one. */
bool hasUnsupportedReference (const char* text, size_t length)
{
    const std::string_view t (text, length);
    const auto startsWith = [] (std::string_view s, std::string_view prefix)
    {
        return s.size() >= prefix.size() &&
               juce::String (s.data(), prefix.size()).equalsIgnoreCase (juce::String (prefix.data(), prefix.size()));
    };
    for (auto at = t.find ('&'); at != std::string_view::npos; at = t.find ('&', at + 1))
    {
        const auto rest = t.substr (at + 1);
        if (startsWith (rest, "amp;") || startsWith (rest, "lt;") || startsWith (rest, "gt;") || startsWith (rest, "quot;") ||
            startsWith (rest, "apos;"))
            continue;
        if (rest.empty() || rest[0] != '#')
            return true;

        const auto hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        const auto first = hex ? size_t (2) : size_t (1);
        auto end = first;
        while (end < rest.size() &&
               (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) rest[end]) >= 0
                    : (rest[end] >= '0' && rest[end] <= '9')))
            ++end;
        const auto digits = end - first;
        if (digits == 0 || digits > (hex ? 8u : 12u) || end >= rest.size() || rest[end] != ';')
            return true;
    }
    return false;
}

/** The element inside a state blob: magic, unsigned length (limited to the bytes that are
    there), UTF-8 text ending early at a zero byte. Null for anything malformed, including
    what JUCE's parser cannot take: invalid UTF-8 (it would read past the end of a cut-off
    multi-byte sequence, and an overlong '<' or '&' would slip past the other checks),
    deep nests (it would overflow the stack), inner processing instructions (it would never
    return) and references other than the predefined entities and complete character
    references (it would read past the end). */
std::unique_ptr<juce::XmlElement> parseWrapped (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto declared = (juce::uint32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared == 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    return parseText (text, (size_t) std::min<juce::uint64> (declared, (juce::uint64) sizeInBytes - 8));
}
} // namespace

std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t length)
{
    if (text == nullptr)
        return {};
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);
    if (length == 0 || length > (size_t) std::numeric_limits<int>::max() || !isWellFormedUtf8 (text, length) ||
        hasTooManyTags (text, length) || hasInnerProcessingInstruction (text, length) || hasUnsupportedReference (text, length))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));
    if (xml == nullptr || !xml->hasTagName (tagName))
        return {};
    return xml;
}

juce::String slotAttribute (int slot)
{
    return "p" + juce::String (slot);
}

int slotOfAttribute (const juce::String& attribute)
{
    for (int i = 0; i < kNumSlots; ++i)
        if (attribute == slotAttribute (i))
            return i;
    return -1;
}

std::unique_ptr<juce::XmlElement> makeElement (const std::vector<std::pair<int, float>>& values)
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    for (auto [slot, value] : values)
        if (alwaysSaved (slot) || value != parameterTable()[(size_t) slot].defaultValue)
            element->setAttribute (slotAttribute (slot), (double) value);
    return element;
}

juce::MemoryBlock wrap (const juce::XmlElement& element)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (element, blob);
    return blob;
}

bool hasWrapperMagic (const void* data, size_t sizeInBytes)
{
    return data != nullptr && sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == magic;
}

std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes)
{
    auto xml = parseWrapped (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (tagName))
        return {};
    return xml;
}

std::vector<std::pair<int, float>> readSlots (const juce::XmlElement& element)
{
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < kNumSlots; ++i)
    {
        const auto name = slotAttribute (i);
        if (!element.hasAttribute (name))
            continue;

        const auto value = (float) element.getStringAttribute (name).getDoubleValue();
        if (std::isfinite (value)) // a non-finite value would poison the filters; treat it as missing
            values.emplace_back (i, i < kFirstOptionalSlot ? value : limitToRange (i, value));
    }
    for (int i = kFirstOptionalSlot; i < kNumSlots; ++i)
        if (std::none_of (values.begin(), values.end(), [i] (const auto& v) { return v.first == i; }))
            values.emplace_back (i, parameterTable()[(size_t) i].defaultValue);
    return values;
}

void writeSample (juce::XmlElement& element, const SampleIdentity& sample)
{
    if (!sample.isValid())
        return;
    element.setAttribute (sampleFileAttribute, sample.path);
    element.setAttribute (sampleLengthAttribute, juce::String (sample.length));
    element.setAttribute (sampleRateAttribute, sample.sampleRate);
}

namespace
{
/** A whole decimal number and nothing else. */
std::optional<juce::int64> wholeNumber (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 18 || !t.substring (t.startsWithChar ('-') ? 1 : 0).containsOnly ("0123456789"))
        return {};
    return t.getLargeIntValue();
}
} // namespace

std::optional<SampleIdentity> readSample (const juce::XmlElement& element)
{
    if (!element.hasAttribute (sampleFileAttribute) && !element.hasAttribute (sampleLengthAttribute) &&
        !element.hasAttribute (sampleRateAttribute))
        return {};
    SampleIdentity sample;
    sample.path = element.getStringAttribute (sampleFileAttribute);
    const auto length = wholeNumber (element.getStringAttribute (sampleLengthAttribute));
    const auto rateText = element.getStringAttribute (sampleRateAttribute).trim();
    const auto rate = rateText.containsOnly ("0123456789.eE+-") && rateText.isNotEmpty() ? rateText.getDoubleValue() : 0.0;
    if (!length || !std::isfinite (rate))
        return SampleIdentity{};
    sample.length = *length;
    sample.sampleRate = rate;
    return sample.isValid() ? sample : SampleIdentity{};
}

std::optional<int> readTempoDivision (const juce::XmlElement& element)
{
    const auto division = wholeNumber (element.getStringAttribute (tempoDivisionAttribute));
    if (!division || *division < -1 || *division > 4)
        return {};
    return (int) *division;
}

std::optional<std::uint64_t> readSeed (const juce::XmlElement& element)
{
    // Decimal digits only, within 64 bits: anything else is no seed.
    const auto text = element.getStringAttribute (seedAttribute);
    if (text.isEmpty() || text.length() > 20 || !text.containsOnly ("0123456789"))
        return {};
    std::uint64_t value = 0;
    for (const auto c : text)
    {
        const auto digit = (std::uint64_t) (c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return {};
        value = value * 10 + digit;
    }
    return value;
}

void writeSeed (juce::XmlElement& element, std::uint64_t seed)
{
    element.setAttribute (seedAttribute, juce::String ((juce::uint64) seed));
}

void writePatterns (juce::XmlElement& element, const PatternBank& bank)
{
    const auto anyPattern =
        std::any_of (bank.patterns.begin(), bank.patterns.end(), [] (const GlitchPattern& p) { return p != GlitchPattern{}; });
    if (!anyPattern && bank.chosen == 0 && !bank.switchesAtPatternEnd)
        return;
    auto* child = element.createNewChildElement (patternsTag);
    child->setAttribute ("version", patternsVersion);
    child->setAttribute ("chosen", bank.chosen + 1);
    child->setAttribute ("switch", bank.switchesAtPatternEnd ? "end" : "bar");
    for (int i = 0; i < PatternBank::numPatterns; ++i)
        if (const auto& p = bank.patterns[(size_t) i]; p != GlitchPattern{})
        {
            auto* pattern = child->createNewChildElement ("Pattern");
            pattern->setAttribute ("number", i + 1);
            pattern->setAttribute ("text", juce::String (p.toText()));
            // The hits' values beside the text, which a build that knows none of them reads as it is.
            if (const auto values = patternValuesText (p); !values.empty())
                pattern->setAttribute ("values", juce::String (values));
        }
}

PatternBank readPatterns (const juce::XmlElement& element)
{
    PatternBank bank;
    const auto* child = element.getChildByName (patternsTag);
    if (child == nullptr)
        return bank;
    // Version 1 is the only one; a later one keeps what it shares with it.
    if (const auto chosen = wholeNumber (child->getStringAttribute ("chosen")))
        bank.chosen = (int) std::clamp<juce::int64> (*chosen, 1, PatternBank::numPatterns) - 1;
    bank.switchesAtPatternEnd = child->getStringAttribute ("switch") == "end"; // else at the next bar
    std::array<bool, PatternBank::numPatterns> named{};
    for (const auto* pattern : child->getChildWithTagNameIterator ("Pattern"))
    {
        const auto number = wholeNumber (pattern->getStringAttribute ("number"));
        if (!number || *number < 1 || *number > PatternBank::numPatterns || named[(size_t) *number - 1])
            continue;
        named[(size_t) *number - 1] = true;
        const auto text = pattern->getStringAttribute ("text");
        if (text.length() > (int) GlitchPattern::maxTextLength)
            continue;
        auto reading = readPattern (text.toStdString());
        if (!reading.pattern)
            continue;
        // Values that do not read leave the pattern without them.
        auto withValues = *reading.pattern;
        std::string ignored;
        const auto values = pattern->getStringAttribute ("values");
        if (values.length() <= 8192 && readPatternValues (values.toStdString(), withValues, ignored))
            reading.pattern = withValues;
        bank.patterns[(size_t) *number - 1] = *reading.pattern;
    }
    return bank;
}

juce::MemoryBlock fromFileData (const juce::MemoryBlock& bytes)
{
    if (hasWrapperMagic (bytes.getData(), bytes.getSize()))
        return bytes;
    const auto xml = parseText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (xml == nullptr)
        return {};
    return wrap (*xml);
}

} // namespace korrin::state
