/*
 * Lists the factory presets and the user's preset files, turns a chosen entry into a project, and
 * saves, renames and deletes the user's files. The list is a snapshot taken by refresh, which the
 * constructor calls; save, rename and remove change only the disk, so refresh must run after them
 * before the list shows the change. Those three return an empty text for success and otherwise the
 * reason to show, while projectFor gives its reason through `error`.
 */
#include "PresetLibrary.h"

#include "StateFormat.h"

#include <algorithm>

namespace korrin
{
namespace
{
constexpr const char* presetExtension = ".xml";
constexpr int maxNameLength = 64;
} // namespace

PresetLibrary::PresetLibrary (juce::File userFolder) : folder (std::move (userFolder))
{
    refresh();
}

juce::File PresetLibrary::defaultUserFolder()
{
#if JUCE_LINUX || JUCE_BSD
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset or relative XDG_DATA_HOME is passed over for the usual default.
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
    for (auto& preset : presets::factoryPresets (error))
        list.push_back ({ preset.name, true, {}, preset });

    std::vector<Entry> user;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension))
        user.push_back ({ file.getFileNameWithoutExtension(), false, file, std::nullopt });
    // Only the user's entries are sorted, so the factory ones stay first and in their own order.
    // The natural comparison puts "Pad 2" before "Pad 10".
    std::sort (user.begin(), user.end(), [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    list.insert (list.end(), user.begin(), user.end());
}

int PresetLibrary::indexOf (const juce::String& name, bool isFactory) const
{
    // The kind is compared as well as the name, because a user's file may bear a factory preset's
    // name.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].isFactory == isFactory && list[i].name == name)
            return (int) i;
    return -1;
}

std::optional<ProjectState> PresetLibrary::projectFor (const Entry& entry, const ProjectState& current, juce::String& error) const
{
    // Only factory entries carry a parsed preset. A user's entry holds just its file, which is
    // read afresh below, so changes made on disk since the last refresh count.
    if (entry.isFactory)
        return entry.preset->project (current);

    const auto fail = [&] (const juce::String& why) -> std::optional<ProjectState>
    {
        error = "The preset \"" + entry.name + "\" does not read: " + why;
        return {};
    };
    juce::MemoryBlock bytes;
    if (!entry.file.existsAsFile() || !entry.file.loadFileAsData (bytes))
        return fail ("cannot read " + entry.file.getFullPathName());
    // The state format's own checks first: only the element they let through is read in
    // detail, as text written again from it.
    juce::String why;
    const auto xml = readStateFile (bytes, why);
    if (xml == nullptr)
        return fail (why + ".");
    const auto preset = presets::parsePreset (xml->toString(), entry.file.getFileName(), why, presets::PresetOrigin::user);
    if (!preset)
        return fail (why + ".");
    return preset->project (current);
}

juce::String PresetLibrary::checkName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A preset needs a name.";
    if (name.length() > maxNameLength)
        return "A preset's name has at most " + juce::String (maxNameLength) + " characters.";
    // A name that would have to be altered to suit a file is refused, not altered: refresh takes a
    // preset's name from its file, so the two must be the same.
    if (name != name.trim() || juce::File::createLegalFileName (name) != name || name.containsAnyOf ("/\\") || name == "." ||
        name == "..")
        return "\"" + name + "\" is not a name a file can have.";
    return {};
}

juce::File PresetLibrary::userFile (const juce::String& name) const
{
    return folder.getChildFile (name + presetExtension);
}

// An existing user preset of the same name is replaced without a question; a caller that wants to
// ask can look first with indexOf.
juce::String PresetLibrary::save (const juce::String& name, const ProjectState& project) const
{
    if (const auto why = checkName (name); why.isNotEmpty())
        return why;

    auto xml = writeProject (project, StateUse::preset);
    xml->setAttribute ("name", name);
    xml->setAttribute ("description", "User preset");

    const auto file = userFile (name);
    if (!folder.createDirectory() || !xml->writeTo (file))
        return "Cannot write the preset to " + file.getFullPathName();
    return {};
}

juce::String PresetLibrary::rename (const Entry& entry, const juce::String& newName) const
{
    if (entry.isFactory)
        return "A factory preset cannot be renamed.";
    if (const auto why = checkName (newName); why.isNotEmpty())
        return why;
    const auto target = userFile (newName);
    // Another preset's file is never overwritten, but an entry may be given its own name again.
    if (target.exists() && target != entry.file)
        return "A preset named \"" + newName + "\" exists.";
    juce::MemoryBlock bytes;
    juce::String why;
    auto xml = entry.file.loadFileAsData (bytes) ? readStateFile (bytes, why) : nullptr;
    if (xml == nullptr)
        return "The preset \"" + entry.name + "\" does not read.";
    xml->setAttribute ("name", newName); // the name inside the file follows the file's
    // The new file is written before the old one is removed, so a failed write leaves the preset
    // under its old name.
    if (!xml->writeTo (target))
        return "Cannot write the preset to " + target.getFullPathName();
    // When the name is unchanged, the target is the file just written and must not be deleted.
    if (target != entry.file && !entry.file.deleteFile())
        return "Cannot remove " + entry.file.getFullPathName();
    return {};
}

juce::String PresetLibrary::remove (const Entry& entry) const
{
    if (entry.isFactory)
        return "A factory preset cannot be deleted.";
    if (!entry.file.deleteFile())
        return "Cannot delete " + entry.file.getFullPathName();
    return {};
}

} // namespace korrin
