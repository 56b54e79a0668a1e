/*
 * Keeps one list of presets from two sources, built-in values and XML files in a folder, and turns
 * an entry of either kind into a complete wrapped state. Listing looks at file names alone and
 * parsing waits until stateFor(), so an unreadable file is still listed and its error appears when
 * it is chosen. save() writes a file without touching the list, so refresh() has to run before a
 * new preset shows up.
 */
#include "PresetLibrary.h"

#include "FactoryPresets.h"
#include "ParameterTable.h"
#include "StateFormat.h"
#include "VexiloProcessor.h"

#include <algorithm>
#include <cmath>

namespace korrin
{
namespace
{
constexpr const char* presetExtension = ".xml";

/** A whole state: every slot at its default, then the named values over them. */
juce::MemoryBlock wholeState (const std::vector<std::pair<int, float>>& named)
{
    std::vector<std::pair<int, float>> values;
    for (const auto& entry : parameterTable())
        values.emplace_back (entry.slot, entry.defaultValue);
    // The slot is used as an index, so the table must run in slot order and a named slot must lie
    // inside it: slot 3 overwrites values[3]. A slot named twice keeps its last value.
    for (auto [slot, value] : named)
        values[(size_t) slot].second = value;
    return state::wrap (*state::makeElement (values));
}
} // namespace

PresetLibrary::PresetLibrary (juce::File userFolder) : folder (std::move (userFolder))
{
    refresh();
}

juce::File PresetLibrary::defaultUserFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset or relative XDG_DATA_HOME counts as absent and gives way to the usual place under
    // the home folder.
    const auto data = juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : juce::File ("~/.local/share");
#else
    const auto data = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
    return data.getChildFile ("Orlenn").getChildFile ("Korrin Drift").getChildFile ("Presets");
}

void PresetLibrary::refresh()
{
    list.clear();
    juce::String error;
    for (const auto& preset : presets::factoryPresets (error))
        list.push_back ({ preset.name, true, {}, preset.values });

    std::vector<Entry> user;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension))
        user.push_back ({ file.getFileNameWithoutExtension(), false, file, {} });
    // Natural order puts "Pad 2" before "Pad 10". The user's entries are sorted on their own, so
    // they stay behind the factory ones.
    std::sort (user.begin(), user.end(), [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    list.insert (list.end(), user.begin(), user.end());
}

juce::MemoryBlock PresetLibrary::stateFor (const Entry& entry, juce::String& error) const
{
    if (entry.isFactory)
        return wholeState (entry.factoryValues);

    juce::XmlDocument document (entry.file);
    const auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty() || !xml->hasTagName (state::tagName))
    {
        error = "The preset \"" + entry.name + "\" does not read: " + entry.file.getFullPathName();
        return {};
    }
    return wholeState (state::readSlots (*xml));
}

juce::String PresetLibrary::checkName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A preset needs a name.";
    // A name that createLegalFileName() would alter is refused rather than saved under a different
    // name.
    if (name != name.trim() || juce::File::createLegalFileName (name) != name || name.containsAnyOf ("/\\") || name == "." ||
        name == "..")
        return "\"" + name + "\" is not a name a file can have.";
    return {};
}

juce::File PresetLibrary::userFile (const juce::String& name) const
{
    return folder.getChildFile (name + presetExtension);
}

juce::String PresetLibrary::save (const juce::String& name, const VexiloProcessor& processor) const
{
    if (const auto why = checkName (name); why.isNotEmpty())
        return why;

    std::vector<std::pair<int, float>> values;
    for (int slot = 0; slot < kNumSlots; ++slot)
        values.emplace_back (slot, processor.getPluginParameter (slot));
    auto xml = state::makeElement (values);
    // These two attributes are for people reading the file: loading looks up slot attributes only,
    // and the list takes its names from the file names.
    xml->setAttribute ("name", name);
    xml->setAttribute ("description", "User preset");

    const auto file = userFile (name);
    if (!folder.createDirectory() || !xml->writeTo (file))
        return "Cannot write the preset to " + file.getFullPathName();
    return {};
}

} // namespace korrin
