#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class VexiloProcessor;

namespace korrin
{

/** The presets the window offers: the factory presets built in, then the user's own files in
    their folder. A preset loads as a whole state (every slot, the ones it does not name at
    their defaults) through the processor's restore, so the host hears of every change. */
class PresetLibrary
{
public:
    struct Entry
    {
        juce::String name;
        bool isFactory = false;
        juce::File file;                                  // the user's preset file
        std::vector<std::pair<int, float>> factoryValues; // a factory preset's named slots
    };

    /** `userFolder`: where the user's presets are kept (defaultUserFolder() in the plug-in). */
    explicit PresetLibrary (juce::File userFolder);

    /** ~/.local/share/Orlenn/Korrin Drift/Presets on Linux (XDG_DATA_HOME when set);
        %APPDATA%\Orlenn\Korrin Drift\Presets on Windows. */
    static juce::File defaultUserFolder();

    /** Reads the user's folder again; the factory presets first (by name), then the user's. */
    void refresh();
    const std::vector<Entry>& entries() const noexcept { return list; }

    /** The state to restore for an entry; empty, with `error` set, when it does not read.
        A user preset's unknown attributes (a later version's) are ignored. */
    juce::MemoryBlock stateFor (const Entry& entry, juce::String& error) const;

    /** Why `name` cannot name a user preset (empty, or not a valid file name), or "". */
    static juce::String checkName (const juce::String& name);

    /** The file a user preset of this name is kept in. */
    juce::File userFile (const juce::String& name) const;

    /** Writes the processor's slots as a user preset in the presets' XML form (replacing a
        file of that name); returns why it could not, or "". */
    juce::String save (const juce::String& name, const VexiloProcessor& processor) const;

private:
    juce::File folder;
    std::vector<Entry> list;
};

} // namespace korrin
