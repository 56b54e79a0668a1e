#include "GlitchActions.h"

#include "GlitchEngineList.h"

#include <algorithm>
#include <utility>

namespace korrin
{

void GlitchActions::reset (int numSamples, const BeatGrid& grid, bool drawsOnLines) noexcept
{
    count = 0;
    blockLength = std::max (0, numSamples);
    beatGrid = grid;
    plan = {};
    draws = drawsOnLines && grid.isActive();
}

void GlitchActions::add (const GlitchAction& action) noexcept
{
    if (count < capacity)
        stored[(std::size_t) count++] = action;
    else
        stored[(std::size_t) capacity - 1] = action;
}

namespace
{
/** A note's or key's wish, before the grid is applied. */
struct Wish
{
    int sample;
    GlitchAction::Kind kind;
    std::int8_t engine;
};

/** The block's wishes in MIDI order, without allocating; the latest is kept in the last
    place when more come than fit. */
struct Wishes
{
    std::array<Wish, GlitchActions::maxNoteActions> items;
    int count = 0;

    void add (const Wish& wish) noexcept
    {
        if (count < (int) items.size())
            items[(std::size_t) count++] = wish;
        else
            items.back() = wish;
    }

    /** In time order, keeping MIDI order at one sample: a note without EXACT counts from the
        block's start and may sit after later keys. Nearly sorted, so insertion sort. */
    void sortByTime() noexcept
    {
        for (int i = 1; i < count; ++i)
        {
            const auto w = items[(std::size_t) i];
            auto j = i;
            for (; j > 0 && items[(std::size_t) j - 1].sample > w.sample; --j)
                items[(std::size_t) j] = items[(std::size_t) j - 1];
            items[(std::size_t) j] = w;
        }
    }
};

/** What the block's MIDI asks for; `requested` is set by a note without EXACT or GRID. */
void readNotes (const juce::MidiBuffer& midi, int numSamples, const GlitchTiming& timing, bool onGrid, HeldEngineKeys& keys,
                Wishes& wishes, bool& requested) noexcept
{
    const auto lastSample = std::max (0, numSamples - 1);
    // Raw bytes: building juce::MidiMessage objects could allocate for long messages.
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;
        const auto at = std::clamp (event.samplePosition, 0, lastSample);
        const auto status = event.data[0] & 0xf0;
        const auto noteOn = status == 0x90 && event.data[2] != 0;
        const auto noteOff = status == 0x80 || (status == 0x90 && event.data[2] == 0);
        const auto key = event.data[1] - kFirstEngineKey;
        if (timing.patterns != nullptr && patternPickedBy (event.data[1]) >= 0 && (noteOn || noteOff))
            continue; // PATTERN's notes pick patterns (planPattern) and start nothing of their own
        if (timing.keys && (noteOn || noteOff) && key >= 0 && key < numEngines)
        {
            const auto engine = noteOn ? keys.press (key) : keys.release (key);
            if (engine >= 0)
                wishes.add ({ at, GlitchAction::Kind::keyStart, (std::int8_t) engine });
            else if (engine == HeldEngineKeys::none)
                wishes.add ({ at, GlitchAction::Kind::end, 0 });
        }
        else if (noteOn)
        {
            if (timing.exact || onGrid) // on the grid, a note waits for the next line
                wishes.add ({ timing.exact ? at : 0, GlitchAction::Kind::start, 0 });
            else
                requested = true;
        }
        else if (status == 0xb0 && (event.data[1] == 120 || event.data[1] == 123)) // all sound or notes off
        {
            if (timing.keys && keys.releaseAll())
                wishes.add ({ at, GlitchAction::Kind::end, 0 });
        }
    }
}

/** The wishes on the grid: a start waits for the first line at or after its sample, where
    the latest start before the line wins and a key let go first starts nothing. */
void placeOnGrid (const Wishes& wishes, const BeatGrid& grid, int numSamples, GlitchTimingCarry& carry,
                  GlitchActions& out) noexcept
{
    auto line = grid.firstLineIndex();
    const auto lineAtOrAfter = [&grid, &line] (int sample)
    {
        while (grid.offsetOf (line) < sample)
            ++line;
        return line;
    };
    std::int64_t waitLine = line;
    const auto fireBefore = [&] (int sample)
    {
        if (carry.waits && grid.offsetOf (waitLine) < sample)
        {
            auto fired = carry.waiting;
            fired.sample = grid.offsetOf (waitLine);
            fired.line = waitLine;
            out.add (fired);
            carry.waits = false;
        }
    };

    for (int i = 0; i < wishes.count; ++i)
    {
        const auto& w = wishes.items[(std::size_t) i];
        fireBefore (w.sample);
        if (w.kind == GlitchAction::Kind::end)
        {
            if (carry.waits && carry.waiting.kind == GlitchAction::Kind::keyStart)
                carry.waits = false; // its key went up before its line came
            out.add ({ w.sample, w.kind, 0, -1 });
            continue;
        }
        carry.waits = true;
        carry.waiting = { w.sample, w.kind, w.engine, -1 };
        waitLine = lineAtOrAfter (w.sample);
    }
    fireBefore (numSamples);
}
/** The latest pattern a note-on or a program change of the block picks, or -1. */
int pickedByMidi (const juce::MidiBuffer& midi) noexcept
{
    auto picked = -1;
    for (const auto event : midi)
    {
        const auto status = event.numBytes >= 2 ? event.data[0] & 0xf0 : 0;
        if (status == 0x90 && event.numBytes >= 3 && event.data[2] != 0 && patternPickedBy (event.data[1]) >= 0)
            picked = patternPickedBy (event.data[1]);
        else if (status == 0xc0 && patternPickedByProgram (event.data[1]) >= 0)
            picked = patternPickedByProgram (event.data[1]);
    }
    return picked;
}

/** Where in the block a picked pattern takes over: the first bar line (every four quarter
    notes from the song's start) or the first start of the playing pattern's cycle at or
    after the block's start; `none` when it is past the block. At once when nothing plays. */
int switchPoint (const PatternBank& bank, const GlitchPattern& playing, const PatternSteps& steps, const HostTime& time,
                 double rate, int numSamples) noexcept
{
    if (!steps.isActive() || playing.isEmpty())
        return 0;
    if (!bank.switchesAtPatternEnd)
    {
        const auto bars = BeatGrid::forBlock (*time.ppq, *time.bpm, rate, 4.0);
        const auto at = bars.isActive() ? bars.offsetOf (bars.firstLineIndex()) : 0;
        return at < numSamples ? at : BeatGrid::none;
    }
    for (auto s = steps; s.nextOffset() != PatternSteps::none; s.advance())
        if (s.nextStep() % playing.steps == 0)
            return s.nextOffset();
    return BeatGrid::none;
}
/** The lane step of `pattern` sounding at the block's last sample: the last step starting
    in the block, or the one before the first after it; -1 without steps. */
int laneStepAtEnd (const GlitchPattern& pattern, PatternSteps steps) noexcept
{
    if (!steps.isActive())
        return -1;
    auto k = steps.nextStep() - 1;
    for (; steps.nextOffset() != PatternSteps::none; steps.advance())
        k = steps.nextStep();
    return (int) floorMod (k, pattern.steps);
}
} // namespace

void planPattern (const juce::MidiBuffer& midi, int numSamples, const HostTime& time, const GlitchTiming& timing,
                  GlitchTimingCarry& carry, GlitchActions& out) noexcept
{
    const auto& bank = *timing.patterns;
    if (carry.playingPattern < 0 || carry.playingPattern >= PatternBank::numPatterns)
    {
        // A choice of the window's or a state's plays at once; the choice as it stands is seen.
        carry.playingPattern = std::clamp (bank.chosen, 0, PatternBank::numPatterns - 1);
        carry.lastChoice = carry.playingPattern;
    }
    if (timing.choice >= 0 && timing.choice != carry.lastChoice)
        carry.pickedPattern = carry.lastChoice = std::min (timing.choice, PatternBank::numPatterns - 1);
    carry.midiPick = pickedByMidi (midi);
    if (carry.midiPick >= 0) // the choice follows it
        carry.pickedPattern = carry.lastChoice = carry.midiPick;
    carry.laneStep = -1;
    if (!(time.playing && time.bpm && time.ppq))
        return;
    const auto& playing = bank.patterns[(size_t) carry.playingPattern];
    const auto steps = PatternSteps::forBlock (playing, *time.ppq, *time.bpm, timing.sampleRate, numSamples);
    auto& plan = out.patternPlan();
    if (steps.isActive()) // steps too close play nothing, and end a hit that sounds
    {
        plan.playing = &playing;
        plan.steps = steps;
    }
    const auto at =
        carry.pickedPattern < 0 ? BeatGrid::none : switchPoint (bank, playing, steps, time, timing.sampleRate, numSamples);
    if (at == BeatGrid::none)
    {
        carry.laneStep = laneStepAtEnd (playing, steps);
        return;
    }
    carry.playingPattern = std::exchange (carry.pickedPattern, -1);
    const auto& next = bank.patterns[(size_t) carry.playingPattern];
    auto nextSteps = PatternSteps::forBlock (next, *time.ppq, *time.bpm, timing.sampleRate, numSamples);
    while (nextSteps.nextOffset() < at)
        nextSteps.advance();
    if (plan.playing == nullptr)
        plan.playing = &playing; // no steps before the switch
    plan.switchAt = at;
    plan.next = &next;
    plan.nextSteps = nextSteps;
    carry.laneStep = laneStepAtEnd (next, nextSteps);
}

void planGlitchActions (const juce::MidiBuffer& midi, int numSamples, const HostTime& time, const GlitchTiming& timing,
                        bool requested, GlitchTimingCarry& carry, GlitchActions& out) noexcept
{
    BeatGrid grid;
    if (timing.grid && time.playing && time.bpm && time.ppq)
        grid = BeatGrid::forBlock (*time.ppq, *time.bpm, timing.sampleRate, timing.spacingPpq);
    const auto stopped = carry.wasPlaying && !time.playing;
    const auto started = !carry.wasPlaying && time.playing;
    carry.wasPlaying = time.playing;
    out.reset (numSamples, grid, timing.autoTrigger);
    if (started && timing.repeat)
        out.add ({ 0, GlitchAction::Kind::passStart, 0, -1 });
    if (timing.patterns != nullptr)
        planPattern (midi, numSamples, time, timing, carry, out);
    if (midi.isEmpty() && !requested && !carry.waits && carry.keys.sounding() == HeldEngineKeys::none)
        return; // most blocks: nothing but the grid's lines

    // A key let go by a stop, or by KEYS going off, never holds its event.
    Wishes wishes;
    if ((stopped || !timing.keys) && carry.keys.releaseAll())
        wishes.add ({ 0, GlitchAction::Kind::end, 0 });
    readNotes (midi, numSamples, timing, grid.isActive(), carry.keys, wishes, requested);
    wishes.sortByTime();

    if (requested)
        out.add ({ 0, GlitchAction::Kind::requestedStart, 0, -1 });
    if (carry.waits && !grid.isActive())
    {
        carry.waits = false; // the grid went away (a stop): what waited starts now
        out.add ({ 0, carry.waiting.kind, carry.waiting.engine, -1 });
    }

    if (grid.isActive())
    {
        placeOnGrid (wishes, grid, numSamples, carry, out);
        return;
    }
    for (int i = 0; i < wishes.count; ++i)
    {
        const auto& w = wishes.items[(std::size_t) i];
        out.add ({ w.sample, w.kind, w.engine, -1 });
    }
}

} // namespace korrin
