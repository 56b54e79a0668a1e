#include "VexiloProcessor.h"

// The window's edits that have no host parameter, as steps of the processor's undo manager.

namespace
{
/** A new seed drawn in the window, and back. */
class SeedChange : public juce::UndoableAction
{
public:
    SeedChange (VexiloProcessor& p, std::uint64_t from, std::uint64_t to) : processor (p), before (from), after (to) {}
    bool perform() override { return set (after); }
    bool undo() override { return set (before); }

private:
    bool set (std::uint64_t seed)
    {
        processor.setSeed (seed);
        processor.markProjectChanged();
        return true;
    }

    VexiloProcessor& processor;
    std::uint64_t before, after;
};

/** A change of the processor's patterns that the undo manager can take back. Each is
    carried out only on the patterns it was made on: where a state, a preset or a paste has
    changed them since, it refuses, and the undo manager forgets what came before. */
class PatternChange : public juce::UndoableAction
{
public:
    PatternChange (VexiloProcessor& p, int which, const korrin::GlitchPattern& from, const korrin::GlitchPattern& to)
        : processor (p), index (which), before (from), after (to)
    {
    }

    bool perform() override { return swap (before, after); }
    bool undo() override { return swap (after, before); }
    int getSizeInUnits() override { return (int) sizeof (*this); }

    /** The moves of one drag as one change. */
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        const auto* later = dynamic_cast<PatternChange*> (next);
        if (later == nullptr || later->index != index || &later->processor != &processor)
            return nullptr;
        return new PatternChange (processor, index, before, later->after);
    }

private:
    bool swap (const korrin::GlitchPattern& from, const korrin::GlitchPattern& to)
    {
        if (processor.getPattern (index) != from)
            return false;
        processor.setPattern (index, to);
        processor.markProjectChanged();
        return true;
    }

    VexiloProcessor& processor;
    int index;
    korrin::GlitchPattern before, after;
};

class SwitchRuleChange : public juce::UndoableAction
{
public:
    SwitchRuleChange (VexiloProcessor& p, bool to) : processor (p), after (to) {}

    bool perform() override { return set (!after, after); }
    bool undo() override { return set (after, !after); }

private:
    bool set (bool from, bool to)
    {
        if (processor.getPatterns().switchesAtPatternEnd != from)
            return false;
        processor.setSwitchRule (to);
        processor.markProjectChanged();
        return true;
    }

    VexiloProcessor& processor;
    bool after;
};

} // namespace

void VexiloProcessor::markProjectChanged()
{
    updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void VexiloProcessor::rerollSeed()
{
    undoManager.beginNewTransaction ("New seed");
    undoManager.perform (new SeedChange (*this, getSeed(), freshSeed()));
}

void VexiloProcessor::editPattern (int index, const korrin::GlitchPattern& after, const juce::String& name, bool continuesEdit)
{
    if (index < 0 || index >= korrin::PatternBank::numPatterns || getPattern (index) == after)
        return;
    if (!continuesEdit)
        undoManager.beginNewTransaction (name);
    undoManager.perform (new PatternChange (*this, index, getPattern (index), after));
}

void VexiloProcessor::setSwitchRule (bool atPatternEnd)
{
    patterns.switchesAtPatternEnd = atPatternEnd;
    postPatterns (false);
}

void VexiloProcessor::editSwitchRule (bool atPatternEnd)
{
    if (patterns.switchesAtPatternEnd == atPatternEnd)
        return;
    undoManager.beginNewTransaction (atPatternEnd ? "Switch at the pattern's end" : "Switch at the next bar");
    undoManager.perform (new SwitchRuleChange (*this, atPatternEnd));
}
