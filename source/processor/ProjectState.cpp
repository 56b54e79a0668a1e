/*
 * Turns a project or preset into a state element and back, and decides when two of them count as
 * the same setting. Reading lays the element over a base: the current project for a host's
 * restore, the defaults for a preset. The chosen pattern is held twice, as patterns.chosen (from
 * 0) and as the PATTERN CHOICE slot (from 1); writing takes the first, and reading brings both
 * into step. Bytes from a file become an element in readStateFile, ready for readProject.
 */
#include "ProjectState.h"

#include <cmath>

namespace korrin
{

ProjectState ProjectState::defaults()
{
    ProjectState project;
    for (const auto& entry : parameterTable())
        project.slots[(size_t) entry.slot] = entry.defaultValue;
    return project;
}

ProjectState ProjectState::freshInstance()
{
    auto project = defaults();
    for (const auto& entry : parameterTable())
        project.slots[(size_t) entry.slot] = freshValue (entry);
    return project;
}

bool sameSlotValue (int slot, float a, float b) noexcept
{
    // Exact equality comes first, so equal infinities match, as do equal values of a slot number
    // outside the table. NaN equals nothing, itself included, so a slot holding it counts as
    // changed.
    if (a == b)
        return true;
    if (!(std::isfinite (a) && std::isfinite (b)) || slot < 0 || slot >= kNumSlots)
        return false;
    const auto& entry = parameterTable()[(size_t) slot];
    // The tolerance grows with the range but never falls below that of a range of 1: a slot from 0
    // to 1 may differ by 0.000001, one from 0 to 1000 by 0.001.
    const auto range = std::max (1.0f, entry.maximum - entry.minimum);
    return std::abs (a - b) <= 1.0e-6f * range;
}

bool ProjectState::sameAs (const ProjectState& other) const
{
    for (int i = 0; i < kNumSlots; ++i) // PATTERN CHOICE is the chosen pattern, compared below
        if (i != slot::patternChoice && !sameSlotValue (i, slots[(size_t) i], other.slots[(size_t) i]))
            return false;
    return tempoDivision == other.tempoDivision && seed == other.seed && patterns.patterns == other.patterns.patterns &&
           patterns.chosen == other.patterns.chosen && patterns.switchesAtPatternEnd == other.patterns.switchesAtPatternEnd &&
           sample.path == other.sample.path && sample.length == other.sample.length &&
           sample.sampleRate == other.sample.sampleRate && apiKey == other.apiKey;
}

std::unique_ptr<juce::XmlElement> writeProject (const ProjectState& project, StateUse use)
{
    std::vector<std::pair<int, float>> values;
    // PATTERN CHOICE is saved from patterns.chosen whatever its slot holds: chosen 2 is written as
    // 3.
    for (int i = 0; i < kNumSlots; ++i)
        values.emplace_back (i, i == slot::patternChoice ? (float) (project.patterns.chosen + 1) : project.slots[(size_t) i]);
    auto xml = state::makeElement (values);
    if (use == StateUse::project)
        xml->setAttribute (state::apiKeyAttribute, project.apiKey);
    if (project.seed)
        state::writeSeed (*xml, *project.seed);
    state::writePatterns (*xml, project.patterns);
    // Only what is in use, so that a state without a division or a sample reads as it
    // always has in every build.
    if (project.tempoDivision >= 0)
        xml->setAttribute (state::tempoDivisionAttribute, project.tempoDivision);
    if (use == StateUse::project)
        state::writeSample (*xml, project.sample);
    return xml;
}

ProjectState readProject (const juce::XmlElement& element, const ProjectState& current, StateUse use)
{
    auto project = use == StateUse::project ? current : ProjectState::defaults();
    for (auto [slot, value] : state::readSlots (element))
        project.slots[(size_t) slot] = value;
    project.patterns = state::readPatterns (element); // none named: PATTERN has nothing to play
    // The choice is PATTERN CHOICE's value; a state from before it was a host parameter says
    // it in <Patterns chosen=...> alone.
    if (element.hasAttribute (state::slotAttribute (slot::patternChoice)))
        project.patterns.chosen = (int) limitToRange (slot::patternChoice, project.slots[(size_t) slot::patternChoice]) - 1;
    // The cast above drops a fraction, so a stored 2.7 that is within range gives chosen 1, and
    // the slot is set back to 2 to agree.
    project.slots[(size_t) slot::patternChoice] = (float) (project.patterns.chosen + 1);
    // A division that is missing or outside -1 to 4 leaves the base's value: current's for a
    // project, -1 for a preset.
    if (const auto division = state::readTempoDivision (element))
        project.tempoDivision = *division;
    // This overwrites the base's seed even when the element has none that reads, so current's is
    // put back for both uses.
    project.seed = state::readSeed (element);
    if (!project.seed)
        project.seed = current.seed;

    if (use == StateUse::preset)
    {
        project.sample = current.sample;
        project.apiKey = current.apiKey;
        return project;
    }
    project.apiKey = element.getStringAttribute (state::apiKeyAttribute);
    // Nothing comes back when the element has none of the sample's attributes, and current's
    // sample stays. Attributes that do not read give an empty identity instead, which replaces it.
    if (const auto sample = state::readSample (element))
        project.sample = *sample;
    return project;
}

std::unique_ptr<juce::XmlElement> readStateFile (const juce::MemoryBlock& bytes, juce::String& error)
{
    // No state is anywhere near this long; a larger file is not read at all.
    constexpr size_t maxBytes = 1 << 20;
    // A file of exactly 1,048,576 bytes still passes. The limit also keeps the size within an int
    // for the cast below.
    if (bytes.getSize() > maxBytes)
    {
        error = "it is " + juce::File::descriptionOfSizeInBytes ((juce::int64) bytes.getSize()) + ", far more than a preset";
        return {};
    }
    const auto* data = static_cast<const char*> (bytes.getData());
    auto xml = state::hasWrapperMagic (data, bytes.getSize()) ? state::unwrap (data, (int) bytes.getSize())
                                                              : state::parseText (data, bytes.getSize());
    if (xml == nullptr)
        error = "it is not a saved state (a <" + juce::String (state::tagName) + "> element) that reads";
    return xml;
}

} // namespace korrin
