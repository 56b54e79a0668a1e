// GRID: events, STUTTER slices and GATER's gate on the host's beat grid.
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include "BeatGrid.h"

#include <gtest/gtest.h>

#include <set>

using namespace korrin;

namespace
{
using Midi = std::vector<std::pair<int, juce::MidiMessage>>;

constexpr double rate = 48000.0;
constexpr int sixteenth = 6000;  // at 120 BPM and 48 kHz
constexpr int sixteenthSync = 3; // the tempo bar's "/16"

/** One host block: where the timeline is at its start, and how long it is. */
struct Block
{
    std::int64_t position;
    int length;
};

std::vector<Block> steadyBlocks (int total, int size, std::int64_t from = 0)
{
    std::vector<Block> blocks;
    for (int start = 0; start < total; start += size)
        blocks.push_back ({ from + start, std::min (size, total - start) });
    return blocks;
}

/** The timeline position of each output sample. */
std::vector<std::int64_t> positions (const std::vector<Block>& blocks)
{
    std::vector<std::int64_t> at;
    for (const auto& b : blocks)
        for (int i = 0; i < b.length; ++i)
            at.push_back (b.position + i);
    return at;
}

/** The glitch core at 48 kHz, 120 BPM in sixteenths, with amount, `mode` and the switches. */
std::unique_ptr<VexiloProcessor> makeGrid (int mode, bool grid, float amount = 1.0f, bool autoTrigger = false)
{
    auto p = test::makePrepared (rate);
    p->setPluginParameter (slot::amount, amount);
    p->setPluginParameter (slot::mode, (float) mode);
    p->setPluginParameter (slot::grid, grid ? 1.0f : 0.0f);
    p->setPluginParameter (slot::autoTrigger, autoTrigger ? 1.0f : 0.0f);
    p->tempoSyncIndex = sixteenthSync;
    return p;
}

/** Runs x (on both channels) block by block as `blocks` say, the timeline following them. */
std::vector<float> run (VexiloProcessor& p, test::HostTimeline& head, const std::vector<float>& x,
                        const std::vector<Block>& blocks, const Midi& midi = {})
{
    p.setPlayHead (&head);
    std::vector<float> out;
    int start = 0;
    for (const auto& b : blocks)
    {
        juce::AudioBuffer<float> buffer (2, b.length);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, x.data() + start, b.length);
        juce::MidiBuffer events;
        for (const auto& [when, message] : midi)
            if (when >= start && when < start + b.length)
                events.addEvent (message, when - start);
        head.sample = b.position;
        p.processBlock (buffer, events);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + b.length);
        start += b.length;
    }
    p.setPlayHead (nullptr);
    return out;
}

/** Where an event starts: the first sample of each run where `out` differs from `dry`. */
std::vector<int> eventStarts (const std::vector<float>& out, const std::vector<float>& dry)
{
    std::vector<int> starts;
    for (int i = 0; i < (int) out.size(); ++i)
        if (out[(size_t) i] != dry[(size_t) i] && (i == 0 || out[(size_t) i - 1] == dry[(size_t) i - 1]))
            starts.push_back (i);
    return starts;
}

/** Where a gate with amount 1 (closed: silence) opens. */
std::set<int> gateOpenings (const std::vector<float>& out)
{
    std::set<int> openings;
    for (int i = 1; i < (int) out.size(); ++i)
        if (out[(size_t) i] != 0.0f && out[(size_t) i - 1] == 0.0f)
            openings.insert (i);
    return openings;
}

const std::vector<float>& noise()
{
    static const auto x = test::noise (6 * (int) rate, 5);
    return x;
}

juce::MidiMessage on (int note)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
} // namespace

TEST (BeatGrid, BlocksTogetherFindEveryLineOnceEvenAnHourIn)
{
    const struct
    {
        double rate, bpm, spacingPpq;
    } grids[] = { { 48000.0, 120.0, 0.25 }, { 44100.0, 137.0, 0.25 }, { 96000.0, 93.7, 0.125 }, { 44100.0, 999.0, 0.5 } };
    for (const auto& g : grids)
        for (const std::int64_t from : { (std::int64_t) 0, (std::int64_t) (3600.0 * g.rate) + 17 })
            for (const int size : { 64, 500, 512, 2048 })
            {
                std::vector<std::int64_t> found;
                for (const auto& b : steadyBlocks (200000, size, from))
                {
                    const auto grid =
                        BeatGrid::forBlock ((double) b.position * g.bpm / (60.0 * g.rate), g.bpm, g.rate, g.spacingPpq);
                    ASSERT_TRUE (grid.isActive());
                    for (auto k = grid.firstLineIndex(); grid.offsetOf (k) < b.length; ++k)
                        found.push_back (b.position + grid.offsetOf (k));
                }
                std::vector<std::int64_t> expected;
                for (std::int64_t k = 0;; ++k)
                {
                    const auto line = (std::int64_t) std::round ((double) k * g.spacingPpq * 60.0 / g.bpm * g.rate);
                    if (line >= from + 200000)
                        break;
                    if (line >= from)
                        expected.push_back (line);
                }
                EXPECT_EQ (found, expected) << g.rate << " Hz, " << g.bpm << " BPM, from " << from << ", blocks of " << size;
            }
}

TEST (BeatGrid, ImpossibleTimingsLeaveItInactive)
{
    const struct
    {
        double ppq, bpm, rate, spacing;
    } cases[] = {
        { 0.0, 0.0, 48000.0, 1.0 },     { 0.0, -120.0, 48000.0, 1.0 }, { 0.0, INFINITY, 48000.0, 1.0 },
        { 0.0, NAN, 48000.0, 1.0 },     { NAN, 120.0, 48000.0, 1.0 },  { INFINITY, 120.0, 48000.0, 1.0 },
        { 1e300, 120.0, 48000.0, 1.0 }, { 0.0, 120.0, 0.0, 1.0 },      { 0.0, 120.0, 48000.0, 0.0 },
        { 0.0, 999.0, 8000.0, 0.001 }, // lines closer than 16 samples
        { 0.0, 1e-6, 48000.0, 1.0 },   // lines further apart than 2^30 samples
    };
    for (const auto& c : cases)
        EXPECT_FALSE (BeatGrid::forBlock (c.ppq, c.bpm, c.rate, c.spacing).isActive()) << c.ppq << " " << c.bpm;
    EXPECT_TRUE (BeatGrid::forBlock (-3.7, 1.0, 48000.0, 1.0).isActive()); // a count-in, at 1 BPM
}

TEST (GridTiming, AutoTriggeredEventsStartOnTheLinesWithTheDivisionJustEnded)
{
    for (const int size : { 64, 500, 512, 2048 })
    {
        test::HostTimeline head;
        auto dryP = makeGrid (stutterEngine, true, 0.5f, false);
        auto p = makeGrid (stutterEngine, true, 0.5f, true);
        const auto blocks = steadyBlocks ((int) noise().size(), size);
        const auto dry = run (*dryP, head, noise(), blocks);
        const auto out = run (*p, head, noise(), blocks);

        const auto starts = eventStarts (out, dry);
        EXPECT_GE (starts.size(), 4u) << "blocks of " << size;
        for (const auto s : starts)
            EXPECT_EQ (s % sixteenth, 0) << "an event at " << s << ", blocks of " << size;
        // STUTTER replays the sixteenth before the line.
        const auto later = std::find_if (starts.begin(), starts.end(), [] (int s) { return s >= sixteenth; });
        ASSERT_NE (later, starts.end());
        const auto s = (size_t) *later;
        for (size_t j = 0; j < (size_t) sixteenth; j += 97)
            ASSERT_EQ (out[s + j], dry[s + j - sixteenth]) << j;
    }
}

TEST (GridTiming, WithoutItEventsStartAnywhere)
{
    // The figure above is not a property of the seed: the same draws off the grid miss it.
    test::HostTimeline head;
    auto dryP = makeGrid (stutterEngine, false, 0.5f, false);
    auto p = makeGrid (stutterEngine, false, 0.5f, true);
    const auto blocks = steadyBlocks ((int) noise().size(), 512);
    const auto starts = eventStarts (run (*p, head, noise(), blocks), run (*dryP, head, noise(), blocks));
    EXPECT_TRUE (std::any_of (starts.begin(), starts.end(), [] (int s) { return s % sixteenth != 0; }));
}

TEST (GridTiming, TheGateOpensOnEveryLineAcrossALoopJump)
{
    // GATER held by freeze; the host loops back from 7.4 quarter notes (the gate closed) to
    // 0, splitting the block there as hosts do at a loop's end.
    for (const int size : { 64, 500, 512, 2048 })
        for (const bool loops : { false, true })
        {
            test::HostTimeline head;
            auto p = makeGrid (gaterEngine, true);
            p->setPluginParameter (slot::freeze, 1.0f);
            const auto loopEnd = head.sampleOf (7.4);
            std::vector<Block> blocks;
            std::int64_t at = 0;
            for (int done = 0; done < (int) noise().size();)
            {
                auto n = std::min (size, (int) noise().size() - done);
                if (loops && at + n > loopEnd)
                    n = (int) (loopEnd - at);
                blocks.push_back ({ at, n });
                done += n;
                at += n;
                if (loops && at == loopEnd)
                    at = 0;
            }
            const auto out = run (*p, head, noise(), blocks);
            const auto timeline = positions (blocks);
            std::set<int> expected;
            for (int i = 1; i < (int) timeline.size(); ++i)
                if (timeline[(size_t) i] % sixteenth == 0)
                    expected.insert (i);
            EXPECT_EQ (gateOpenings (out), expected) << "blocks of " << size << (loops ? ", looping" : "");
        }
}

TEST (GridTiming, NotesAndKeysWaitForTheNextLine)
{
    const auto crushKey = kFirstEngineKey + crushEngine;
    const struct
    {
        bool exact, keys;
        int block;
        Midi midi;
        int first, last; // the first and last changed samples; -1: none changed, -2: not checked
    } cases[] = {
        { true, false, 64, { { 3 * sixteenth + 100, on (60) } }, 4 * sixteenth, -2 },
        { true, false, 512, { { 3 * sixteenth, on (60) } }, 3 * sixteenth, -2 },
        // Without EXACT a note counts at its block's start, and waits from there.
        { false, false, 512, { { 3 * sixteenth + 500, on (60) } }, 4 * sixteenth, -2 },
        { false, false, 512, { { 3 * sixteenth + 100, on (60) } }, 3 * sixteenth, -2 },
        { false, false, 2048, { { 3 * sixteenth - 300, on (60) } }, 3 * sixteenth, -2 },
        { false,
          true,
          500,
          { { 3 * sixteenth + 100, on (crushKey) }, { 5 * sixteenth + 33, off (crushKey) } },
          4 * sixteenth,
          5 * sixteenth + 32 },
        { false, true, 500, { { 3 * sixteenth + 100, on (crushKey) }, { 3 * sixteenth + 900, off (crushKey) } }, -1, -1 },
    };
    for (const auto& c : cases)
    {
        test::HostTimeline head;
        auto dryP = makeGrid (stutterEngine, true);
        auto p = makeGrid (stutterEngine, true);
        for (auto* q : { dryP.get(), p.get() })
        {
            q->setPluginParameter (slot::exact, c.exact ? 1.0f : 0.0f);
            q->setPluginParameter (slot::keys, c.keys ? 1.0f : 0.0f);
        }
        const auto blocks = steadyBlocks (8 * sixteenth, c.block);
        const auto dry = run (*dryP, head, noise(), blocks);
        const auto out = run (*p, head, noise(), blocks, c.midi);
        int first = -1, last = -1;
        for (int i = 0; i < (int) out.size(); ++i)
            if (out[(size_t) i] != dry[(size_t) i])
            {
                first = first < 0 ? i : first;
                last = i;
            }
        EXPECT_EQ (first, c.first) << "note at " << c.midi[0].first << ", blocks of " << c.block;
        if (c.last != -2)
        {
            EXPECT_EQ (last, c.last) << "note at " << c.midi[0].first;
        }
    }
}

TEST (GridTiming, WithoutAPlayingPositionItFallsBackToFreeTiming)
{
    // Each way a host can fail to give a grid sounds exactly as GRID off does.
    const auto variants = std::vector<std::function<void (test::HostTimeline&)>>{
        [] (test::HostTimeline& h) { h.playing = false; }, [] (test::HostTimeline& h) { h.reportsPosition = false; },
        [] (test::HostTimeline& h) { h.bpm.reset(); },     [] (test::HostTimeline& h) { h.bpm = 0.0; },
        [] (test::HostTimeline& h) { h.bpm = 5000.0; },
    };
    const auto blocks = steadyBlocks (2 * (int) rate, 512);
    const std::vector<float> x (noise().begin(), noise().begin() + 2 * (int) rate);
    for (size_t v = 0; v < variants.size(); ++v)
    {
        test::HostTimeline head;
        variants[v](head);
        auto free = makeGrid (stutterEngine, false, 0.5f, true);
        auto grid = makeGrid (stutterEngine, true, 0.5f, true);
        EXPECT_EQ (run (*grid, head, x, blocks), run (*free, head, x, blocks)) << "variant " << v;
    }
}

TEST (GridTiming, APlainNoteIsNotHeldBackByALaterKey)
{
    // Blocks of 512: the one from 5632 holds the line at 6000. Without EXACT the plain note
    // counts from the block's start, so it takes that line, though it comes after a key that
    // waits for the next.
    test::HostTimeline head;
    auto dryP = makeGrid (crushEngine, true);
    auto p = makeGrid (crushEngine, true);
    p->setPluginParameter (slot::keys, 1.0f);
    dryP->setPluginParameter (slot::keys, 1.0f);
    const auto blocks = steadyBlocks (4 * sixteenth, 512);
    const auto scatterKey = kFirstEngineKey + scatterEngine;
    const auto dry = run (*dryP, head, noise(), blocks);
    const auto out = run (*p, head, noise(), blocks, { { 6100, on (scatterKey) }, { 6120, on (60) } });
    const auto starts = eventStarts (out, dry);
    ASSERT_FALSE (starts.empty());
    EXPECT_EQ (starts.front(), sixteenth);
    EXPECT_EQ (p->soundingKeyEngine.load(), scatterEngine); // the key took the next line
}

TEST (GridTiming, AKeyThatWaitsForItsLineUsesTheAmountOfThatBlock)
{
    // The CRUSH key goes down after the line at 6000 at AMOUNT 0.2; controller 1 turns AMOUNT
    // to 1 in the block (from 11776) that holds the next line. From that line CRUSH sounds
    // as at AMOUNT 1, as a frozen CRUSH at AMOUNT 1 does.
    test::HostTimeline head;
    auto p = makeGrid (stutterEngine, true, 0.2f);
    p->setPluginParameter (slot::keys, 1.0f);
    auto reference = makeGrid (crushEngine, false, 1.0f);
    reference->setPluginParameter (slot::freeze, 1.0f);
    const auto blocks = steadyBlocks (3 * sixteenth, 512);
    const auto crushKey = kFirstEngineKey + crushEngine;
    const auto out =
        run (*p, head, noise(), blocks, { { 6100, on (crushKey) }, { 11776, juce::MidiMessage::controllerEvent (1, 1, 127) } });
    const auto expected = run (*reference, head, noise(), blocks);
    for (int i = 2 * sixteenth; i < 2 * sixteenth + 288; ++i)
        ASSERT_EQ (out[(size_t) i], expected[(size_t) i]) << i;
}

TEST (GridTiming, HardTimingsStayFiniteAndLeaveNoEventStuckOrSilent)
{
    // Blocks of 500; what a host and a player can do at the edges of the grid.
    struct Case
    {
        const char* name;
        double sampleRate = rate;
        double bpm = 120.0;
        int division = sixteenthSync; // the tempo bar's: 0 is 1/2, 4 is /32
        bool autoTrigger = false, keys = false, exact = false;
        Midi midi = {};
        int stopAt = -1;       // the host stops at the first block from here
        int changeModeAt = -1; // GATER from the first block from here
        bool eventsExpected = true;
        int wholeUntil = 0; // an event changes every sample from the start to here
    };
    const auto crushKey = kFirstEngineKey + crushEngine;
    std::vector<Case> cases;
    {
        Case slow{ "a line every four seconds (a half note at 30 BPM)", rate, 30.0, 0, true };
        slow.wholeUntil = 4 * (int) rate; // the first line's event lasts its division
        cases.push_back (slow);
    }
    cases.push_back ({ "lines 60 samples apart (a /32 at 1000 BPM and 8 kHz)", 8000.0, 1000.0, 4, true });
    {
        Case many{ "256 notes in one block" };
        many.exact = true;
        for (int i = 0; i < 256; ++i)
            many.midi.push_back ({ 7000 + i, on (60) });
        cases.push_back (many);
    }
    const auto withKey = [] (const char* name, Midi midi)
    {
        Case c{ name };
        c.keys = true;
        c.midi = std::move (midi);
        return c;
    };
    cases.push_back (
        withKey ("a key down and up on one sample on a line", { { 12000, on (crushKey) }, { 12000, off (crushKey) } }));
    cases.back().eventsExpected = false;
    cases.push_back (withKey ("the host stops while a key holds the event", { { 7000, on (crushKey) } }));
    cases.back().stopAt = 30000;
    cases.push_back (
        withKey ("the mode changes while a key holds another engine", { { 7000, on (crushKey) }, { 40000, off (crushKey) } }));
    cases.back().changeModeAt = 20000;
    {
        Case swings{ "AMOUNT 0 and 1 on alternate lines", rate, 120.0, sixteenthSync, true };
        for (int k = 0; k < 16; ++k)
            swings.midi.push_back ({ k * sixteenth, juce::MidiMessage::controllerEvent (1, 1, k % 2 == 0 ? 0 : 127) });
        cases.push_back (swings);
    }

    for (const auto& c : cases)
    {
        auto p = test::makePrepared (c.sampleRate);
        auto dryP = test::makePrepared (c.sampleRate);
        for (auto* q : { p.get(), dryP.get() })
        {
            q->setPluginParameter (slot::amount, 1.0f);
            q->setPluginParameter (slot::mode, (float) crushEngine);
            q->setPluginParameter (slot::grid, 1.0f);
            q->setPluginParameter (slot::autoTrigger, c.autoTrigger && q == p.get() ? 1.0f : 0.0f);
            q->setPluginParameter (slot::keys, c.keys ? 1.0f : 0.0f);
            q->setPluginParameter (slot::exact, c.exact ? 1.0f : 0.0f);
            q->tempoSyncIndex = c.division;
        }
        const auto length = (int) (10.0 * c.sampleRate);
        const auto x = test::noise (length, 9);
        std::vector<float> out, dry;
        for (auto* q : { p.get(), dryP.get() })
        {
            test::HostTimeline head;
            head.rate = c.sampleRate;
            head.bpm = c.bpm;
            q->setPlayHead (&head);
            auto& y = q == p.get() ? out : dry;
            for (int start = 0; start < length; start += 500)
            {
                const auto n = std::min (500, length - start);
                juce::AudioBuffer<float> buffer (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, x.data() + start, n);
                juce::MidiBuffer events;
                for (const auto& [when, message] : c.midi)
                    if (q == p.get() && when >= start && when < start + n)
                        events.addEvent (message, when - start);
                head.sample = start;
                head.playing = c.stopAt < 0 || start + n <= c.stopAt;
                if (c.changeModeAt >= 0 && start >= c.changeModeAt)
                    q->setPluginParameter (slot::mode, (float) gaterEngine);
                q->processBlock (buffer, events);
                y.insert (y.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }
            q->setPlayHead (nullptr);
        }
        ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); })) << c.name;
        const auto changed =
            std::count_if (out.begin(), out.end(), [&, i = 0] (float v) mutable { return v != dry[(size_t) i++]; });
        EXPECT_EQ (changed > 0, c.eventsExpected) << c.name;
        for (int i = 0; i < c.wholeUntil; ++i)
            ASSERT_NE (out[(size_t) i], dry[(size_t) i]) << c.name << ", sample " << i;
        // Nothing holds an event at the end: no key is down, and timed events are shorter.
        EXPECT_EQ (p->soundingKeyEngine.load(), -1) << c.name;
        if (c.keys)
        {
            EXPECT_FALSE (p->getScheduler().eventActive()) << c.name;
        }
    }
}
