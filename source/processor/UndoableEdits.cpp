#include "VexiloProcessor.h"

#include <utility>

// The window's edits as steps of the processor's one undo history.

namespace
{
/** One step: the project's parts that differ between `before` and `after`. Undone or redone
    only where those parts still hold what the step left: where automation, a state or a
    controller has moved one since, the step is skipped with a notice and reports success,
    so that the undo manager keeps the rest of the history (it clears all of it on a
    failure). */
class ProjectEdit : public juce::UndoableAction
{
public:
    ProjectEdit (VexiloProcessor& p, korrin::ProjectState from, korrin::ProjectState to, juce::String what)
        : processor (p), before (std::move (from)), after (std::move (to)), name (std::move (what))
    {
    }

    bool perform() override
    {
        // The first time, inside the gesture of the control that makes the edit; a redo
        // tells the host in gestures of its own, as an undo does.
        processor.changeParts (before, after, "Redo " + name, std::exchange (performed, true));
        return true;
    }
    bool undo() override
    {
        processor.changeParts (after, before, "Undo " + name, true);
        return true;
    }
    int getSizeInUnits() override { return (int) sizeof (*this); }

    /** The moves of one drag, or the parts of one edit, as one step. */
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        const auto* later = dynamic_cast<ProjectEdit*> (next);
        if (later == nullptr || &later->processor != &processor)
            return nullptr;
        auto* joined = new ProjectEdit (processor, before, later->after, name);
        joined->performed = true; // both were: what it does next is a redo or an undo
        return joined;
    }

private:
    VexiloProcessor& processor;
    korrin::ProjectState before, after;
    juce::String name;
    bool performed = false;
};

bool samePattern (const korrin::ProjectState& a, const korrin::ProjectState& b, int i)
{
    return a.patterns.patterns[(size_t) i] == b.patterns.patterns[(size_t) i];
}

/** Whether `current` holds `from`'s value in every part that differs between `from` and `to`. */
bool holdsParts (const korrin::ProjectState& current, const korrin::ProjectState& from, const korrin::ProjectState& to)
{
    for (int i = 0; i < korrin::kNumSlots; ++i)
        if (!korrin::sameSlotValue (i, from.slots[(size_t) i], to.slots[(size_t) i]) &&
            !korrin::sameSlotValue (i, from.slots[(size_t) i], current.slots[(size_t) i]))
            return false;
    for (int i = 0; i < korrin::PatternBank::numPatterns; ++i)
        if (!samePattern (from, to, i) && !samePattern (from, current, i))
            return false;
    const auto differs = [&] (auto part) { return part (from) != part (to) && part (from) != part (current); };
    return !differs ([] (const korrin::ProjectState& p) { return p.tempoDivision; }) &&
           !differs ([] (const korrin::ProjectState& p) { return p.seed; }) &&
           !differs ([] (const korrin::ProjectState& p) { return p.patterns.chosen; }) &&
           !differs ([] (const korrin::ProjectState& p) { return p.patterns.switchesAtPatternEnd; });
}
} // namespace

bool VexiloProcessor::changeParts (const korrin::ProjectState& from, const korrin::ProjectState& to, const juce::String& name,
                                   bool inGestures)
{
    {
        const juce::ScopedLock lock (projectLock);
        if (!holdsParts (currentProject(), from, to))
        {
            addNotice (name + " skipped: what it changed has moved since.");
            return false;
        }
        changeUnseenParts (from, to);
    }
    // The host hears of its parameters outside the lock, as a restore's do.
    for (int i = 0; i < korrin::kNumSlots; ++i)
        if (!korrin::sameSlotValue (i, from.slots[(size_t) i], to.slots[(size_t) i]))
        {
            auto* parameter = inGestures ? getHostParameter (i) : nullptr;
            if (parameter != nullptr)
                parameter->beginChangeGesture();
            setPluginParameter (i, to.slots[(size_t) i]);
            if (parameter != nullptr)
                parameter->endChangeGesture();
        }
    // Where no parameter shows the change, the host is told the project changed.
    if (from.patterns.patterns != to.patterns.patterns || from.patterns.chosen != to.patterns.chosen ||
        from.patterns.switchesAtPatternEnd != to.patterns.switchesAtPatternEnd || from.tempoDivision != to.tempoDivision ||
        from.seed != to.seed)
        markProjectChanged();
    return true;
}

void VexiloProcessor::changeUnseenParts (const korrin::ProjectState& from, const korrin::ProjectState& to)
{
    auto patternsChanged = from.patterns.switchesAtPatternEnd != to.patterns.switchesAtPatternEnd;
    for (int i = 0; i < korrin::PatternBank::numPatterns; ++i)
        if (!samePattern (from, to, i))
        {
            patterns.patterns[(size_t) i] = to.patterns.patterns[(size_t) i];
            patternsChanged = true;
        }
    patterns.switchesAtPatternEnd = to.patterns.switchesAtPatternEnd;
    const auto chosen = from.patterns.chosen != to.patterns.chosen;
    if (chosen)
    {
        patterns.chosen = to.patterns.chosen;
        patternPlaying.store (-1, std::memory_order_relaxed);
    }
    if (patternsChanged || chosen)
        postPatterns (chosen);
    if (from.tempoDivision != to.tempoDivision)
        tempoSyncIndex.store (to.tempoDivision);
    if (to.seed && from.seed != to.seed)
        setSeed (*to.seed);
}

bool VexiloProcessor::editProject (const juce::String& name, const std::function<void (korrin::ProjectState&)>& change,
                                   bool continuesEdit)
{
    auto before = currentProject();
    auto after = before;
    change (after);
    // Each value as its slot will hold it (a host parameter keeps a legal value of its
    // range), so that a later step finds the value it left.
    for (int i = 0; i < korrin::kNumSlots; ++i)
        if (after.slots[(size_t) i] != before.slots[(size_t) i])
            after.slots[(size_t) i] = heldValue (i, after.slots[(size_t) i]);
    if (after.sameAs (before))
        return false;
    if (!continuesEdit)
        undoManager.beginNewTransaction (name);
    undoManager.perform (new ProjectEdit (*this, std::move (before), std::move (after), name));
    return true;
}

float VexiloProcessor::heldValue (int slot, float value) const noexcept
{
    if (slot >= korrin::kFirstOptionalSlot)
        return korrin::limitToRange (slot, value);
    auto* parameter = getHostParameter (slot);
    if (parameter == nullptr || !std::isfinite (value))
        return value;
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
}

bool VexiloProcessor::editSlot (int slot, float value, const juce::String& name, bool continuesEdit)
{
    if (slot < 0 || slot >= korrin::kNumSlots || !std::isfinite (value))
        return false;
    return editProject (
        name, [slot, value] (korrin::ProjectState& p) { p.slots[(size_t) slot] = value; }, continuesEdit);
}

void VexiloProcessor::markProjectChanged()
{
    updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void VexiloProcessor::rerollSeed()
{
    editProject ("New seed", [seed = freshSeed()] (korrin::ProjectState& p) { p.seed = seed; });
}

void VexiloProcessor::editPattern (int index, const korrin::GlitchPattern& after, const juce::String& name, bool continuesEdit)
{
    if (index < 0 || index >= korrin::PatternBank::numPatterns)
        return;
    editProject (
        name, [&] (korrin::ProjectState& p) { p.patterns.patterns[(size_t) index] = after; }, continuesEdit);
}

void VexiloProcessor::editSwitchRule (bool atPatternEnd)
{
    editProject (atPatternEnd ? "Switch at the pattern's end" : "Switch at the next bar",
                 [atPatternEnd] (korrin::ProjectState& p) { p.patterns.switchesAtPatternEnd = atPatternEnd; });
}
