#pragma once

#include "BeatGrid.h"
#include "HeldEngineKeys.h"
#include "HostTime.h"
#include "PatternSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <optional>

namespace korrin
{

/** One thing the glitch core does at a sample of the block. */
struct GlitchAction
{
    enum class Kind : std::uint8_t
    {
        requestedStart, // an engine button or a note without EXACT: (re)starts at the block's first sample
        start,          // a note: an event of the block's engine with a drawn length
        keyStart,       // a key: an event of `engine` for as long as it is held
        end,            // the keys went up: the event a key holds ends
        line,           // a line of the host's grid (GATER's gate counts from it)
        draw,           // the auto-trigger's one draw on a line
        passStart       // REPEAT: the transport started; a timed event from before it ends
    };

    int sample = 0; // within the block
    Kind kind = Kind::start;
    std::int8_t engine = 0; // a key start's engine
    std::int64_t line = -1; // the grid line it happens on, or -1
    bool operator== (const GlitchAction& other) const noexcept
    {
        return sample == other.sample && kind == other.kind && engine == other.engine && line == other.line;
    }
};

/** A block's actions in time order. Those of notes, keys, buttons and the transport are
    stored; the grid's lines, and a draw on each line no note takes, follow from the grid
    and are merged in as the block is walked, so a block of any length has all of them. At
    one sample the order is: the pass's start, the requested start, a note that waited for a
    grid that went away, the notes and keys in their MIDI order, the line, and what starts
    on the line. */
class GlitchActions
{
public:
    /** The most notes, keys and controllers a block's MIDI acts on. */
    static constexpr int maxNoteActions = 256;
    /** Each note, key or controller stores at most one action (on the grid, a start is
        stored when its line comes, and a later one replaces it before that), plus the
        requested start, a start carried from the last block and the pass's start. */
    static constexpr int capacity = maxNoteActions + 3;

    /** Empties the list for a block of `numSamples` on `grid` (inactive: free timing); with
        `drawsOnLines` each line no note takes has the auto-trigger's draw. */
    void reset (int numSamples, const BeatGrid& grid, bool drawsOnLines) noexcept;

    /** Appends a stored action; they are added in time order. A block with more than fit
        keeps the latest in the last place. */
    void add (const GlitchAction& action) noexcept;

    int size() const noexcept { return count; }
    const GlitchAction& operator[] (int i) const noexcept { return stored[(std::size_t) i]; }
    const BeatGrid& grid() const noexcept { return beatGrid; }
    /** PATTERN's part of the block (see planPattern). */
    PatternPlan& patternPlan() noexcept { return plan; }
    const PatternPlan& patternPlan() const noexcept { return plan; }
    int length() const noexcept { return blockLength; }
    bool drawsOnLines() const noexcept { return draws; }

    /** Walks every action of the block in time order. */
    class Walk
    {
    public:
        explicit Walk (const GlitchActions* actions = nullptr) noexcept;

        bool isDone() const noexcept { return nextSample() == BeatGrid::none; }
        /** The next action's sample (BeatGrid::none when none is left). */
        int nextSample() const noexcept;
        GlitchAction next() noexcept;

    private:
        const GlitchActions* list;
        int index = 0;
        std::int64_t line = 0;
        bool afterLine = false; // the line was walked; what starts on it comes next
        int limit = 0;
        int lineSample() const noexcept;
        bool storedFirst() const noexcept;
    };

private:
    std::array<GlitchAction, capacity> stored{};
    int count = 0;
    int blockLength = 0;
    BeatGrid beatGrid;
    bool draws = false;
    PatternPlan plan;
};

// The walk is inline: it runs once or more per block.
inline GlitchActions::Walk::Walk (const GlitchActions* actions) noexcept
    : list (actions), limit (actions != nullptr ? actions->length() : 0)
{
    if (list != nullptr && list->grid().isActive())
        line = list->grid().firstLineIndex();
}

inline int GlitchActions::Walk::lineSample() const noexcept
{
    if (!list->grid().isActive())
        return BeatGrid::none;
    const auto at = list->grid().offsetOf (line);
    return at < limit ? at : BeatGrid::none;
}

inline bool GlitchActions::Walk::storedFirst() const noexcept
{
    if (index >= list->size())
        return false;
    const auto& a = (*list)[index];
    const auto l = lineSample();
    return a.sample < l || (a.sample == l && a.line != line);
}

inline int GlitchActions::Walk::nextSample() const noexcept
{
    if (list == nullptr)
        return BeatGrid::none;
    if (afterLine || !storedFirst())
        return lineSample();
    return (*list)[index].sample;
}

inline GlitchAction GlitchActions::Walk::next() noexcept
{
    const auto takesLine = [this]
    { return index < list->size() && (*list)[index].line == line && (*list)[index].kind != GlitchAction::Kind::end; };

    if (afterLine)
    {
        afterLine = false;
        const auto action = takesLine() ? (*list)[index++] : GlitchAction{ lineSample(), GlitchAction::Kind::draw, 0, line };
        ++line;
        return action;
    }
    if (storedFirst())
        return (*list)[index++];

    const GlitchAction lineAction{ lineSample(), GlitchAction::Kind::line, 0, line };
    if (takesLine())
        afterLine = true;
    else if (list->drawsOnLines())
        afterLine = true;
    else
        ++line;
    return lineAction;
}

/** The settings that decide when notes and the auto-trigger act. */
struct GlitchTiming
{
    double sampleRate = 48000.0;
    bool exact = false;                    // EXACT: a note acts at its own sample
    bool keys = false;                     // KEYS: notes 36 on play the engines while held
    bool grid = false;                     // GRID: notes and the auto-trigger wait for the host's lines
    bool autoTrigger = false;              // the auto-trigger may start events
    bool repeat = false;                   // REPEAT: a pass starts clean when the transport starts
    const PatternBank* patterns = nullptr; // PATTERN: the patterns, one of which plays while the host does
    int choice = -1;                       // PATTERN CHOICE (0 .. 11): a new one is a pick; -1 for none
    double spacingPpq = 1.0;               // the grid's division, in quarter notes
};

/** What one block's timing leaves to the next: the keys held, whether the host played, and a
    note still waiting for its line. */
struct GlitchTimingCarry
{
    HeldEngineKeys keys;
    bool wasPlaying = false;
    bool waits = false;
    GlitchAction waiting;
    int playingPattern = -1; // PATTERN: the pattern playing (-1: the bank's chosen one, from the next block)
    int pickedPattern = -1;  // one picked and waiting for the next bar or the pattern's end
    int lastChoice = -1;     // PATTERN CHOICE as the block before saw it, or as a note's pick set it
    int midiPick = -1;       // the pattern a note or a program change of this block picked, or -1
    int laneStep = -1;       // the playing pattern's step (0 .. steps - 1) at the block's end, -1 when none plays
};

/** PATTERN's part of the block's actions: the playing pattern and where its steps fall, and
    where a pattern picked takes over (the next bar line, or the playing pattern's next cycle,
    as the bank says). Notes 48 to 59 and program changes 0 to 11 pick patterns 1 to 12 and
    start nothing; a new PATTERN CHOICE (its automation) picks as they do. */
void planPattern (const juce::MidiBuffer& midi, int numSamples, const HostTime& time, const GlitchTiming& timing,
                  GlitchTimingCarry& carry, GlitchActions& out) noexcept;

/** The block's actions from its MIDI, the host's time and the settings (and what the last
    block left): a pure function that allocates nothing. `requested` is an engine button's
    start. Only note on and off, controllers 120 and 123 (all sound or notes off), and with
    PATTERN program changes, act. */
void planGlitchActions (const juce::MidiBuffer& midi, int numSamples, const HostTime& time, const GlitchTiming& timing,
                        bool requested, GlitchTimingCarry& carry, GlitchActions& out) noexcept;

} // namespace korrin
