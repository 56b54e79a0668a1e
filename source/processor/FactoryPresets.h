#pragma once

#include "GlitchPattern.h"
#include "ProjectState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korrin::presets
{

/** One preset: a saved state in the plug-in's XML form that names the slots it sets, plus a
    name, a one-line description and, for the STRETCHER ones, whether it is meant to be
    played with its engine button held. The factory's are built in; the user's are files. */
struct FactoryPreset
{
    juce::String name;
    juce::String description;
    juce::String fileName;                     // the file it came from, e.g. "beat-loop.xml"
    std::vector<std::pair<int, float>> values; // (slot, value) in the file's order
    bool latch = false;
    std::optional<int> tempoDivision;                // the tempo bar's division (0 = 1/2 .. 4 = 1/32), if it sets one
    std::optional<std::uint64_t> seed;               // the seed REPEAT's draws follow, for a preset that draws
    std::optional<PatternBank> patterns;             // PATTERN's patterns, for a preset that plays them
    std::shared_ptr<const juce::XmlElement> element; // the state element it was read from

    /** The whole part it sets over the project `current` (see readProject's preset rules). */
    ProjectState project (const ProjectState& current) const;

    /** The file name without its extension: "beat-loop". */
    juce::String stem() const;

    /** The state blob the plug-in saves after loading this preset into a fresh instance:
        every slot, the named ones as the preset gives them, the rest at their defaults, and
        the preset's seed (none when it names none: loading it then draws a fresh one). */
    juce::MemoryBlock stateBlob() const;

    /** Whether it switches KEYS on: it is played from the engine keys. */
    bool playsTheKeys() const;

    /** The named slots as "id=value" words (engine names for `mode`), and the division. */
    juce::String settingsText() const;
};

/** Who wrote a preset file: the factory's must be exact (every attribute known, a name and a
    description, a value set); a user's may come from a later version (what is unknown is
    skipped) and needs neither name nor description nor values. Values out of their range,
    or that do not read, are refused in both. */
enum class PresetOrigin
{
    factory,
    user
};

/** Reads one preset file's text. On a problem returns nothing and sets `error` to a line
    that starts with the file name. */
std::optional<FactoryPreset> parsePreset (const juce::String& text, const juce::String& fileName, juce::String& error,
                                          PresetOrigin origin = PresetOrigin::factory);

/** The factory presets built into this program, sorted by name. A file that does not read
    leaves the list empty and `error` naming it. */
std::vector<FactoryPreset> factoryPresets (juce::String& error);

/** The preset whose name or file stem is `nameOrStem` (any case), or nullptr. */
const FactoryPreset* findPreset (const std::vector<FactoryPreset>& presets, const juce::String& nameOrStem);

/** The name a settings word uses for a slot: its host ID, or "filter" / "autotrigger" for
    the two editor-only switches a preset may set. Empty for slots nothing names. */
juce::String slotWord (int slot);

} // namespace korrin::presets
