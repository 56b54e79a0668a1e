#pragma once

#include "FactoryPresets.h"
#include "ProjectState.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace korrin
{

/** The presets the window offers: the factory presets built in, then the user's own files in
    their folder. Each loads as a whole part (a ProjectState: every slot, the ones it does not
    name at their defaults, its patterns, its division, its seed if it names one), never the
    project's sample or `apiKey`. */
class PresetLibrary
{
public:
    struct Entry
    {
        juce::String name;
        bool isFactory = false;
        juce::File file;                              // the user's preset file
        std::optional<presets::FactoryPreset> preset; // a factory preset, as read
    };

    /** `userFolder`: where the user's presets are kept (defaultUserFolder() in the plug-in). */
    explicit PresetLibrary (juce::File userFolder);

    /** ~/.local/share/Orlenn/Korrin Drift/Presets on Linux (XDG_DATA_HOME when set);
        %APPDATA%\Orlenn\Korrin Drift\Presets on Windows. */
    static juce::File defaultUserFolder();

    /** Reads the user's folder again; the factory presets first (by name), then the user's. */
    void refresh();
    const std::vector<Entry>& entries() const noexcept { return list; }
    /** The entry of this name (a user preset's over a factory one's), or -1. */
    int indexOf (const juce::String& name, bool isFactory) const;

    /** The part an entry sets over the project `current`; nothing, with `error` saying why,
        when it does not read (not a state, too large, values out of range or unreadable). */
    std::optional<ProjectState> projectFor (const Entry& entry, const ProjectState& current, juce::String& error) const;

    /** Why `name` cannot name a user preset (empty, too long, or not a valid file name), or "". */
    static juce::String checkName (const juce::String& name);

    /** The file a user preset of this name is kept in. */
    juce::File userFile (const juce::String& name) const;

    /** Writes `project` as the user preset `name` (replacing a file of that name), without
        its sample or `apiKey`; returns why it could not, or "". */
    juce::String save (const juce::String& name, const ProjectState& project) const;
    /** Renames or deletes a user preset's file; returns why it could not, or "". */
    juce::String rename (const Entry& entry, const juce::String& newName) const;
    juce::String remove (const Entry& entry) const;

private:
    juce::File folder;
    std::vector<Entry> list;
};

} // namespace korrin
