/*
 * Turns preset XML into checked FactoryPreset values and, from those, into project states.
 * parsePreset walks the attributes, fills the fields that lists and searches read, and keeps the
 * XML element itself. project() later reads that kept element, not the parsed `values`, so a
 * change to `values` alone does not alter what a preset loads. factoryPresets puts each embedded
 * file through the same parser and returns either the whole list or an empty one, with the reason
 * in `error`.
 */
#include "FactoryPresets.h"

#include "EmbeddedPresets.h"
#include "ParameterTable.h"
#include "PatternLine.h"
#include "StateFormat.h"

#include <algorithm>
#include <set>

namespace korrin::presets
{
namespace
{
/** A whole, finite decimal number and nothing else ("abc" and "" are not 0 here). */
std::optional<double> strictNumber (const juce::String& text)
{
    const auto t = text.trim();
    // The character check comes before strtod because strtod also reads "inf", "nan" and
    // hexadecimal such as "0x10".
    if (t.isEmpty() || !t.containsOnly ("0123456789+-.eE"))
        return {};
    char* end = nullptr;
    const auto value = std::strtod (t.toRawUTF8(), &end);
    // The character check still lets "1-2" through: strtod stops at the minus, so `end` is not at
    // the terminator and the text is refused. "1e999" overflows to infinity and fails the finite
    // test.
    if (end == nullptr || *end != '\0' || !std::isfinite (value))
        return {};
    return value;
}

/** Why `value` cannot be what slot `slotIndex` holds after loading, or an empty string. */
juce::String checkValue (int slotIndex, double value)
{
    // The index is not checked here: the caller has already turned away negative slots.
    const auto& entry = parameterTable()[(size_t) slotIndex];
    // A row of kind None whose maximum is not above its minimum has no range to hold a value to,
    // so any number passes.
    if (entry.kind == ParamKind::None && !(entry.maximum > entry.minimum))
        return {};
    if (value < entry.minimum || value > entry.maximum)
        return "outside " + juce::String (entry.minimum) + " to " + juce::String (entry.maximum);
    // Every kind but Float must be whole, a None row with a range included: 2.0 passes and 2.5
    // does not.
    if (entry.kind != ParamKind::Float && value != std::floor (value))
        return "not a whole number";
    return {};
}
} // namespace

bool FactoryPreset::playsTheKeys() const
{
    return std::any_of (values.begin(), values.end(), [] (const auto& v) { return v.first == slot::keys && v.second > 0.5f; });
}

juce::String FactoryPreset::stem() const
{
    // Only the last dot counts: "a.b.xml" gives "a.b", and a name without a dot comes back
    // unchanged.
    return fileName.upToLastOccurrenceOf (".", false, false);
}

ProjectState FactoryPreset::project (const ProjectState& current) const
{
    // `element` must be set, as parsePreset leaves it; a default-constructed preset holds a null
    // pointer here.
    return readProject (*element, current, StateUse::preset);
}

juce::MemoryBlock FactoryPreset::stateBlob() const
{
    // Over a project with no seed: without a seed of its own, none is part of the preset.
    return state::wrap (*writeProject (project (ProjectState::defaults()), StateUse::project));
}

juce::String slotWord (int slotIndex)
{
    if (slotIndex < 0 || slotIndex >= kNumSlots)
        return {};
    return parameterTable()[(size_t) slotIndex].id;
}

juce::String FactoryPreset::settingsText() const
{
    juce::StringArray words;
    for (auto [slotIndex, value] : values)
    {
        // Whole-step parameters by name (the engine); switches and the rest as numbers.
        const auto* named = parameterTable()[(size_t) slotIndex].kind == ParamKind::Int ? stepName (slotIndex, value) : nullptr;
        const auto text = named != nullptr ? juce::String (named) : juce::String (value);
        const auto word = slotWord (slotIndex);
        // A slot whose table row has an empty id falls back to its attribute name from the state
        // format, so the word never starts with a bare "=".
        words.add ((word.isNotEmpty() ? word : state::slotAttribute (slotIndex)) + "=" + text);
    }
    if (tempoDivision)
        words.add (juce::String (state::tempoDivisionAttribute) + "=" + juce::String (*tempoDivision));
    return words.joinIntoString (" ");
}

std::optional<FactoryPreset> parsePreset (const juce::String& text, const juce::String& fileName, juce::String& error,
                                          PresetOrigin origin)
{
    const auto exact = origin == PresetOrigin::factory;
    const auto fail = [&] (const juce::String& why) -> std::optional<FactoryPreset>
    {
        // `error` is written only on failure; a successful parse leaves the caller's string as it
        // was.
        error = fileName + ": " + why;
        return {};
    };
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return fail ("not XML (" + document.getLastParseError() + ")");
    if (xml->getTagName() != state::tagName)
        return fail ("the element is <" + xml->getTagName() + ">, not <" + state::tagName + ">");
    // Only factory files are held to this; in a user's file other child elements are passed over,
    // since only the patterns child is looked up below.
    if (exact &&
        (xml->getNumChildElements() > 1 || (xml->getNumChildElements() == 1 && !xml->getChildByName (state::patternsTag))))
        return fail (juce::String ("a saved state has no child elements but one <") + state::patternsTag + ">");

    FactoryPreset preset;
    preset.fileName = fileName;
    // Slots already set, kept by number rather than by attribute text, so two attributes that lead
    // to the same slot count as a repeat.
    std::set<int> named;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto attribute = xml->getAttributeName (i);
        const auto value = xml->getAttributeValue (i);
        if (attribute == "name")
            preset.name = value.trim();
        else if (attribute == "description")
            preset.description = value.trim();
        else if (attribute == "latch")
        {
            // Compared as text, so "true", "1.0" or " 1" is refused.
            if (value != "0" && value != "1")
                return fail ("latch is \"" + value + "\", not 0 or 1");
            preset.latch = value == "1";
        }
        else if (attribute == state::tempoDivisionAttribute)
        {
            const auto number = strictNumber (value);
            // The range is tested before the cast to int below: "2.0" gives 2, while "2.5" and "5"
            // are refused.
            if (!number || *number != std::floor (*number) || *number < 0.0 || *number > 4.0)
                return fail (attribute + " is \"" + value + "\", not a division from 0 (1/2) to 4 (1/32)");
            preset.tempoDivision = (int) *number;
        }
        else if (attribute == state::seedAttribute)
        {
            preset.seed = state::readSeed (*xml);
            if (!preset.seed)
                return fail ("seed is \"" + value + "\", not a whole number of up to 64 bits");
        }
        else
        {
            const auto slotIndex = state::slotOfAttribute (attribute);
            // An unknown attribute in a user's file is skipped before its value is looked at, so
            // its text need not be a number.
            if (slotIndex < 0 && !exact)
                continue; // a later version's, or a project's own (a user preset from a saved state)
            if (slotIndex < 0)
                return fail ("unknown attribute " + attribute);
            const auto number = strictNumber (value);
            if (!number)
                return fail (attribute + " is \"" + value + "\", not a number");
            // Checked as a double, before the narrowing to float, so a value just past a limit
            // cannot round back into range.
            if (const auto why = checkValue (slotIndex, *number); why.isNotEmpty())
                return fail (attribute + " = " + value + " is " + why);
            if (!named.insert (slotIndex).second)
                return fail (attribute + " is named twice");
            preset.values.emplace_back (slotIndex, (float) *number);
        }
    }
    if (const auto* child = xml->getChildByName (state::patternsTag))
    {
        // A preset's patterns must all read: a state skips a bad one, a preset file is fixed.
        for (const auto* pattern : child->getChildIterator())
        {
            auto reading = readPattern (pattern->getStringAttribute ("text").toStdString());
            // A pattern whose values fail is reset, so that both kinds of failure reach the one
            // test below with their reason in `reading.error`.
            if (reading.pattern &&
                !readPatternValues (pattern->getStringAttribute ("values").toStdString(), *reading.pattern, reading.error))
                reading.pattern.reset();
            if (!reading.pattern)
                return fail ("pattern " + pattern->getStringAttribute ("number") + ": " + juce::String (reading.error));
        }
        // The loop above only checks; the patterns that are kept come from the state reader, run
        // on the whole element.
        preset.patterns = state::readPatterns (*xml);
    }
    // These wait until the attributes have all been read, because they may come in any order.
    if (exact && (preset.name.isEmpty() || preset.description.isEmpty()))
        return fail ("a preset needs a name and a description");
    if (exact && preset.values.empty())
        return fail ("the preset sets no parameter");
    // Ownership moves from `xml` to the preset, so this must stay after the last use of `xml`.
    // Copies of the preset share the one const element.
    preset.element = std::shared_ptr<const juce::XmlElement> (xml.release());
    return preset;
}

std::vector<FactoryPreset> factoryPresets (juce::String& error)
{
    std::vector<FactoryPreset> presets;
    for (const auto& file : embeddedPresetFiles())
    {
        // The first file that fails ends the loading: parsePreset has already filled `error`, and
        // the presets read so far are dropped.
        auto preset = parsePreset (juce::String::fromUTF8 (file.text), file.fileName, error);
        if (!preset)
            return {};
        presets.push_back (std::move (*preset));
    }
    std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    for (size_t i = 1; i < presets.size(); ++i)
        if (presets[i].name.equalsIgnoreCase (presets[i - 1].name))
        {
            error = presets[i].fileName + ": the name \"" + presets[i].name + "\" is taken by " + presets[i - 1].fileName;
            return {};
        }
    return presets;
}

const FactoryPreset* findPreset (const std::vector<FactoryPreset>& presets, const juce::String& nameOrStem)
{
    // Name and stem are tested together for each preset, so an earlier preset's stem wins over a
    // later one's name. The pointer leads into the caller's vector and lasts only until that
    // vector changes or goes.
    for (const auto& preset : presets)
        if (preset.name.equalsIgnoreCase (nameOrStem.trim()) || preset.stem().equalsIgnoreCase (nameOrStem.trim()))
            return &preset;
    return nullptr;
}

} // namespace korrin::presets
