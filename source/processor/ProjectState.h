#pragma once

#include "GlitchPattern.h"
#include "ParameterTable.h"
#include "StateFormat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace korrin
{

/** Everything a project or a preset is, as the musician set it: every slot (those with a
    host parameter and those without), the tempo division, the seed, the patterns with the
    chosen one and the switch rule, and, for a project only, the loaded sample and `apiKey`.
    The processor's state, the presets in every form and the renderer are made from it and
    read into it, through `writeProject` and `readProject` alone. */
struct ProjectState
{
    std::array<float, kNumSlots> slots{};
    int tempoDivision = -1;            // the tempo bar's division (0 = 1/2 .. 4 = 1/32), -1 for none
    std::optional<std::uint64_t> seed; // a project always has one; a preset may name none
    PatternBank patterns;
    state::SampleIdentity sample; // the project's only: no preset carries it
    juce::String apiKey;          // the project's only

    /** Every slot at its default, no division, no seed, empty patterns, no sample. */
    static ProjectState defaults();
    /** What a new instance holds: the defaults, but CLEAN on. */
    static ProjectState freshInstance();

    /** Equal as a musician hears it: slots equal to a part in a million of their range (a
        host parameter rounds what it is given), the rest exactly. */
    bool sameAs (const ProjectState& other) const;
};

/** Whether two values of `slot` are the same setting (see ProjectState::sameAs). */
bool sameSlotValue (int slot, float a, float b) noexcept;

/** What a state is for: a project saved by a host (everything), or a preset, which never
    carries the sample or `apiKey`. */
enum class StateUse
{
    project,
    preset
};

/** The project as a <VexiloState> element: the slots (an optional slot at its default left
    out), `apiKey` (projects only), the seed when there is one, the patterns when any is not
    empty, the division when one is chosen, the sample when one is loaded (projects only). */
std::unique_ptr<juce::XmlElement> writeProject (const ProjectState& project, StateUse use);

/** A state element read over `current`, as its use says:
    - a project (a host's restore) names its slots over `current`'s (an optional slot it does
      not name at its default), its patterns (none named: empty), `apiKey` (none: empty), and
      keeps `current`'s division, seed and sample where it names none;
    - a preset sets a whole part: every slot it does not name at its default, its patterns,
      its division (none named: none), its seed where it names one (else `current`'s), and
      never touches `current`'s sample or `apiKey`.
    Values that are not finite are skipped, optional slots limited to their range. */
ProjectState readProject (const juce::XmlElement& element, const ProjectState& current, StateUse use);

/** A state element from a file's text or bytes, through the state format's own checks (see
    state::unwrap): the XML text of a <VexiloState>, or a wrapped blob. Null with `error` set
    when it is neither or does not pass them. */
std::unique_ptr<juce::XmlElement> readStateFile (const juce::MemoryBlock& bytes, juce::String& error);

} // namespace korrin
