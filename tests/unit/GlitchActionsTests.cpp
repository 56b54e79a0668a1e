// The block's glitch actions as a function of its MIDI, the host's time and the settings.
#include "GlitchActions.h"
#include "GlitchEngines.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace korrin;

namespace
{
using Kind = GlitchAction::Kind;

constexpr double rate = 48000.0;
constexpr int line = 6000; // a sixteenth at 120 BPM and 48 kHz

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
// A note that starts an event without choosing an engine: even with keys on, the cases expect a
// plain start from it.
const int plainNote = 60;
// The engine keys are consecutive notes, so the engine's index is the distance from the first key.
int key (int engine)
{
    return kFirstEngineKey + engine;
}

// The cases fill this by position, so the field order is part of their meaning: { false, true,
// true } is keys and grid without exact. Adding a field anywhere but at the end would change them
// silently.
struct Settings
{
    bool exact = false, keys = false, grid = false, autoTrigger = false;
};

/** One block as a host hands it over. */
struct Block
{
    // Each message is paired with its offset in samples from the block's start. Messages at the
    // same offset keep the order given here, which the key down and up on one sample relies on.
    std::vector<std::pair<int, juce::MidiMessage>> midi;
    std::int64_t position = 0; // the timeline's sample at the block's start
    int length = 512;
    bool playing = true;
    bool requested = false;                // an engine button was pressed
    std::optional<Settings> settings = {}; // the case's, unless given
};

/** Every action of the block, in the order the walk gives them. */
std::vector<GlitchAction> walk (const GlitchActions& actions)
{
    // Copies the walk into a vector so that a whole block can be compared at once. isDone is asked
    // before each next, so an empty block gives an empty list.
    std::vector<GlitchAction> all;
    for (GlitchActions::Walk w (&actions); !w.isDone();)
        all.push_back (w.next());
    return all;
}

/** The blocks one after another, 120 BPM in sixteenths; the last block's actions. */
std::vector<GlitchAction> plan (const std::vector<Block>& blocks, Settings s, GlitchTimingCarry* carryOut = nullptr)
{
    // Carry lives outside the loop because it brings waiting notes and held keys from one block to
    // the next. The actions are planned afresh for each block, so just the last block's remain to
    // be returned.
    GlitchTimingCarry carry;
    GlitchActions actions;
    for (const auto& b : blocks)
    {
        // A block's own settings replace the case's entirely, field by field nothing is merged.
        // This is how a case switches a setting off between two blocks.
        const auto& own = b.settings ? *b.settings : s;
        GlitchTiming timing;
        timing.sampleRate = rate;
        timing.exact = own.exact;
        timing.keys = own.keys;
        timing.grid = own.grid;
        timing.autoTrigger = own.autoTrigger;
        // A quarter of a beat: at 120 BPM and 48 kHz a beat is 24000 samples, so the lines lie
        // 6000 apart.
        timing.spacingPpq = 0.25;
        juce::MidiBuffer midi;
        for (const auto& [at, message] : b.midi)
            midi.addEvent (message, at);
        HostTime time;
        time.playing = b.playing;
        time.bpm = 120.0;
        time.ppq = (double) b.position * 120.0 / (60.0 * rate);
        planGlitchActions (midi, b.length, time, timing, b.requested, carry, actions);
    }
    if (carryOut != nullptr)
        *carryOut = carry;
    return walk (actions);
}

// Builds an expected action. A line of -1 means that the action is not tied to a grid line, as
// with all of them when the grid is off; engine 0 is the filler for kinds that name no engine.
GlitchAction act (int sample, Kind kind, int engine = 0, std::int64_t onLine = -1)
{
    return { sample, kind, (std::int8_t) engine, onLine };
}

std::string describe (const std::vector<GlitchAction>& actions)
{
    // Indexed by the kind's number, so the names must stay in the order of the enum and grow with
    // it.
    static const char* names[] = { "requestedStart", "start", "keyStart", "end", "line", "draw" };
    std::string text;
    for (const auto& a : actions)
        text += std::string (names[(int) a.kind]) + "@" + std::to_string (a.sample) +
                (a.kind == Kind::keyStart ? "(" + std::to_string (a.engine) + ")" : "") +
                (a.line >= 0 ? "[line " + std::to_string (a.line) + "]" : "") + " ";
    return text;
}
} // namespace

// Where several actions share a sample, their order is checked too: a key's end comes before the
// line, and the line before the start or draw it causes. With EXACT off and no grid, notes at 100
// and 300 merge into one requested start at 0.
TEST (GlitchActions, NotesKeysButtonsAndLinesInTimeOrder)
{
    // Filled by position in the order exact, keys, grid, autoTrigger, so gridDraws is exact timing
    // on the grid with the auto-trigger and without keys.
    const Settings free{}, exact{ true }, keys{ false, true }, gridKeys{ false, true, true }, gridExact{ true, false, true },
        gridDraws{ true, false, true, true };
    // Block at 5800: the grid's line 1 (sample 6000) is at offset 200.
    const std::int64_t beforeLine = 5800;
    // Expected describes the last block alone. Earlier blocks set up what is carried into it, such
    // as a waiting note or a held key.
    struct Case
    {
        const char* name;
        std::vector<Block> blocks;
        Settings settings;
        std::vector<GlitchAction> expected;
    };
    const Case cases[] = {
        { "free timing: a note starts the event at the block's first sample",
          { { { { 100, on (plainNote) }, { 300, on (plainNote) } } } },
          free,
          { act (0, Kind::requestedStart) } },
        { "EXACT: each note at its own sample",
          { { { { 100, on (plainNote) }, { 300, on (plainNote) } } } },
          exact,
          { act (100, Kind::start), act (300, Kind::start) } },
        { "a button and an EXACT note on the first sample: the button first",
          { { { { 0, on (plainNote) } }, 0, 512, true, true } },
          exact,
          { act (0, Kind::requestedStart), act (0, Kind::start) } },
        { "KEYS: a key plays its engine until it comes up",
          { { { { 10, on (key (crushEngine)) }, { 300, off (key (crushEngine)) } } } },
          keys,
          { act (10, Kind::keyStart, crushEngine), act (300, Kind::end) } },
        { "KEYS: all notes off lets the keys go",
          { { { { 10, on (key (gaterEngine)) }, { 20, juce::MidiMessage::allNotesOff (1) } } } },
          keys,
          { act (10, Kind::keyStart, gaterEngine), act (20, Kind::end) } },
        { "KEYS going off lets a held key go",
          { { { { 10, on (key (gaterEngine)) } }, 0, 512, true, false, keys }, {} },
          free,
          { act (0, Kind::end) } },
        { "GRID: a note before a line waits for it",
          { { { { 50, on (plainNote) } }, beforeLine } },
          gridExact,
          { act (200, Kind::line, 0, 1), act (200, Kind::start, 0, 1) } },
        { "GRID: a note on the line's own sample starts on it",
          { { { { 200, on (plainNote) } }, beforeLine } },
          gridExact,
          { act (200, Kind::line, 0, 1), act (200, Kind::start, 0, 1) } },
        { "GRID: a note after the line waits for the next block's",
          { { { { 300, on (plainNote) } }, beforeLine }, { {}, 11900 } },
          gridExact,
          { act (100, Kind::line, 0, 2), act (100, Kind::start, 0, 2) } },
        { "GRID without EXACT: a plain note counts from the block's start, ahead of a later key",
          { { { { 300, on (key (crushEngine)) }, { 400, on (plainNote) } }, beforeLine } },
          gridKeys,
          { act (200, Kind::line, 0, 1), act (200, Kind::start, 0, 1) } },
        { "GRID: the latest key before the line wins",
          { { { { 20, on (key (crushEngine)) }, { 100, on (key (scatterEngine)) } }, beforeLine } },
          gridKeys,
          { act (200, Kind::line, 0, 1), act (200, Kind::keyStart, scatterEngine, 1) } },
        { "GRID: a key let go before its line starts nothing",
          { { { { 20, on (key (crushEngine)) }, { 150, off (key (crushEngine)) } }, beforeLine } },
          gridKeys,
          { act (150, Kind::end), act (200, Kind::line, 0, 1) } },
        { "GRID: a key down and up on a line's sample starts nothing",
          { { { { 200, on (key (crushEngine)) }, { 200, off (key (crushEngine)) } }, beforeLine } },
          gridKeys,
          { act (200, Kind::end), act (200, Kind::line, 0, 1) } },
        { "GRID: a line on the block's first sample",
          { { { { 0, on (plainNote) } }, 6000 } },
          gridExact,
          { act (0, Kind::line, 0, 1), act (0, Kind::start, 0, 1) } },
        { "GRID: a line on the block's last sample, with the auto-trigger's draw",
          { { {}, 5489 } },
          gridDraws,
          { act (511, Kind::line, 0, 1), act (511, Kind::draw, 0, 1) } },
        { "GRID: a draw on every line no note takes",
          { { { { 100, on (plainNote) } }, 0, 12500 } },
          gridDraws,
          { act (0, Kind::line, 0, 0), act (0, Kind::draw, 0, 0), act (6000, Kind::line, 0, 1), act (6000, Kind::start, 0, 1),
            act (12000, Kind::line, 0, 2), act (12000, Kind::draw, 0, 2) } },
        { "a stop: the key waiting for its line starts at once, and is let go",
          { { { { 300, on (key (gaterEngine)) } }, beforeLine }, { {}, 6312, 512, false } },
          gridKeys,
          { act (0, Kind::keyStart, gaterEngine), act (0, Kind::end) } },
        { "GRID off mid-play: a waiting note starts at once",
          { { { { 300, on (plainNote) } }, beforeLine }, { {}, 6312, 512, true, false, exact } },
          gridExact,
          { act (0, Kind::start) } },
        { "a jump: the waiting note starts on the first line after the new position",
          { { { { 300, on (plainNote) } }, beforeLine }, { {}, 47990 } },
          gridExact,
          { act (10, Kind::line, 0, 8), act (10, Kind::start, 0, 8) } },
    };
    for (const auto& c : cases)
    {
        const auto got = plan (c.blocks, c.settings);
        // The name and both lists go into the message, since all cases share this one line and a
        // failure would not otherwise tell them apart. EXPECT lets the remaining cases run.
        EXPECT_EQ (got, c.expected) << c.name << "\n  got:      " << describe (got) << "\n  expected: " << describe (c.expected);
    }
}

TEST (GlitchActions, ManyNotesKeepTheLatestAndAnyBlockLengthHasAllItsLines)
{
    // 300 notes in one block: the list keeps the first 255 and the latest.
    Block crowded;
    // One note on each of the samples 0 to 299, more than the list can hold.
    for (int i = 0; i < 300; ++i)
        crowded.midi.push_back ({ i, on (plainNote) });
    // The single true is exact, without which all these notes would merge into one start.
    const auto notes = plan ({ crowded }, { true });
    ASSERT_EQ ((int) notes.size(), GlitchActions::maxNoteActions);
    // When the list is full the newest note takes the last place, so the note at 299 is there and
    // those from 255 to 298 are not.
    EXPECT_EQ (notes.back().sample, 299);

    // Lines 16 samples apart over a block of 65536: every one, each with its draw.
    GlitchTimingCarry carry;
    GlitchActions actions;
    GlitchTiming timing;
    timing.sampleRate = rate;
    // With no notes in the block, no line is taken and each one must bring a draw.
    timing.grid = timing.autoTrigger = true;
    timing.spacingPpq = 16.0 * 120.0 / (60.0 * rate); // 16 samples at 120 BPM
    HostTime time{ true, 120.0, 0.0 };
    // Calls the planner directly, because plan fixes the spacing at a sixteenth. The empty buffer
    // stands for a block without MIDI.
    planGlitchActions ({}, 65536, time, timing, false, carry, actions);
    const auto all = walk (actions);
    // 65536 / 16 = 4096 lines at offsets 0 to 65520, each with a line and a draw. These 8192
    // actions far exceed the limit on note actions, which must not apply to lines. Checking the
    // size first also keeps i + 1 in range below.
    ASSERT_EQ (all.size(), 2u * 4096u);
    for (size_t i = 0; i < all.size(); i += 2)
    {
        ASSERT_EQ (all[i].kind, Kind::line);
        // Pair i / 2 belongs to that line, so i = 2 is the line at sample 16. The spacing in
        // quarter notes is not exact in binary, so this also shows that rounding never moves a
        // line by a sample across the block.
        ASSERT_EQ (all[i].sample, (int) (i / 2) * 16);
        ASSERT_EQ (all[i + 1].kind, Kind::draw);
    }
}
