// Patterns: a step sequence of engines, read from and written as its one line of text.
#include "GlitchActions.h"
#include "GlitchEngines.h"
#include "GlitchScheduler.h"
#include "GlitchPattern.h"
#include "PatternSteps.h"
#include "StateFormat.h"
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <limits>
#include <optional>
#include <vector>

using namespace korrin;

TEST (PatternText, ReadsTheLineAndWritesItBack)
{
    const auto r = readPattern ("steps=16 size=/16 swing=50 lane=S---....C---..G. chance=.........5......");
    ASSERT_TRUE (r.pattern) << r.error;
    const auto& p = *r.pattern;
    EXPECT_EQ (p.steps, 16);
    EXPECT_DOUBLE_EQ (p.stepPpq(), 0.25);
    EXPECT_EQ (p.lane[0].engine, stutterEngine);
    EXPECT_EQ (p.hitLength (0), 4);
    EXPECT_EQ (p.lane[4].engine, PatternStep::rest);
    EXPECT_EQ (p.lane[8].engine, crushEngine);
    EXPECT_EQ (p.lane[8].chance, 100); // a digit only counts on a hit's step: step 10 is a hold
    EXPECT_EQ (p.lane[14].engine, gaterEngine);
    EXPECT_EQ (p.toText(), "steps=16 size=/16 swing=50 lane=S---....C---..G.");

    const auto chance = readPattern ("lane=X.T-M. chance=5.0.x. size=1/8T swing=66");
    ASSERT_TRUE (chance.pattern) << chance.error;
    EXPECT_EQ (chance.pattern->lane[0].chance, 50);
    EXPECT_EQ (chance.pattern->lane[2].chance, 0);
    EXPECT_EQ (chance.pattern->lane[4].chance, 100);
    EXPECT_DOUBLE_EQ (chance.pattern->stepPpq(), 0.5 * 2.0 / 3.0);
    EXPECT_EQ (chance.pattern->toText(), "steps=6 size=1/8T swing=66 lane=X.T-M. chance=5.0...");
    EXPECT_EQ (readPattern (chance.pattern->toText()).pattern, chance.pattern); // its own text reads back the same

    for (size_t i = 0; i < patternSizeNames.size(); ++i)
        for (const char* triplet : { "", "T" })
        {
            const auto sized = readPattern (std::string ("lane=S size=") + patternSizeNames[i] + triplet);
            ASSERT_TRUE (sized.pattern) << sized.error;
            EXPECT_DOUBLE_EQ (sized.pattern->stepPpq(), 4.0 / (1 << i) * (*triplet != 0 ? 2.0 / 3.0 : 1.0));
        }
}

TEST (PatternText, SizesAndLettersReadAsPeopleWriteThemAndWriteBackAsBefore)
{
    const struct
    {
        const char* text;
        const char* writtenBack;
    } cases[] = {
        { "size=/8 lane=S-..C.G.", "steps=8 size=1/8 swing=50 lane=S-..C.G." },
        { "size=1/16 lane=s-..c.g.", "steps=8 size=/16 swing=50 lane=S-..C.G." },
        { "size=1/32t lane=mGtX", "steps=4 size=/32T swing=50 lane=MGTX" },
        { "size=/1 lane=x-", "steps=2 size=1/1 swing=50 lane=X-" },
        { "size=/2T lane=S", "steps=1 size=1/2T swing=50 lane=S" },
        { "size=1/4 lane=S", "steps=1 size=1/4 swing=50 lane=S" },
    };
    for (const auto& c : cases)
    {
        const auto r = readPattern (c.text);
        ASSERT_TRUE (r.pattern) << c.text << ": " << r.error;
        EXPECT_EQ (r.pattern->toText(), c.writtenBack) << c.text;
    }
    for (const auto* wrong :
         { "size=1/3", "size=2/8", "size=/0", "size=/08", "size=/", "size=1/", "size=1//8", "size=8", "size=/8x" })
    {
        const auto r = readPattern (std::string (wrong) + " lane=S");
        EXPECT_FALSE (r.pattern) << wrong;
        EXPECT_NE (r.error.find ("is not 1/1, 1/2, 1/4, 1/8, /16 or /32"), std::string::npos) << wrong << ": " << r.error;
    }
    EXPECT_FALSE (readPattern ("lane=S.q.").pattern); // not a letter of an engine in either case
}

TEST (PatternText, AWrongLineSaysWhatAndWhere)
{
    const std::string longLane (33, 'S');
    const struct
    {
        std::string text;
        const char* says;
    } cases[] = {
        { "", "the line is empty" },
        { "   ", "the line is empty" },
        { std::string (161, 'S'), "at most 160" },
        { "steps=16 size=/16", "there is no lane" },
        { "lane=S.Q.", "step 3 is 'Q'; a step is S, C, M, G, T or X (an engine's hit), '-' (held) or '.' (a rest)" },
        { "lane=-S..", "step 1 is '-'; a '-' holds the hit before it, and there is none" },
        { "lane=S.-.", "step 3 is '-'" },
        { "lane=" + longLane, "33 steps" },
        { "lane=", "0 steps" },
        { "steps=0 lane=S", "steps: \"0\" is not a number of steps from 1 to 32" },
        { "steps=33 lane=S", "from 1 to 32" },
        { "steps=4 lane=S.", "steps=4 but the lane has 2 steps" },
        { "lane=S. swing=49", "swing: \"49\" is not a percentage from 50" },
        { "lane=S. swing=76", "from 50 (straight) to 75" },
        { "lane=S. swing=fast", "swing: \"fast\"" },
        { "lane=S. size=/64", "size: \"/64\" is not" },
        { "lane=S. chance=5", "chance has 1 characters; the lane has 2 steps" },
        { "lane=S. tempo=120", "at character 9: unknown key \"tempo\"" },
        { "lane=S. lane=C.", "at character 9: lane is given twice" },
        { "lane=S. loud", "at character 9: \"loud\" is not key=value" },
    };
    for (const auto& c : cases)
    {
        const auto r = readPattern (c.text);
        EXPECT_FALSE (r.pattern) << c.text;
        EXPECT_NE (r.error.find (c.says), std::string::npos) << c.text << ": " << r.error;
    }
}

TEST (PatternText, SwingDelaysEverySecondStepByItsShareOfAPair)
{
    auto p = *readPattern ("lane=SSSS size=/16 swing=66").pattern;
    EXPECT_DOUBLE_EQ (p.stepStartPpq (0), 0.0);
    EXPECT_DOUBLE_EQ (p.stepStartPpq (1), 0.25 * 1.32);
    EXPECT_DOUBLE_EQ (p.stepStartPpq (2), 0.5);
    EXPECT_DOUBLE_EQ (p.stepStartPpq (-1), -0.5 + 0.25 * 1.32); // before the song's start too
    EXPECT_EQ (&p.at (5), &p.lane[1]);
    EXPECT_EQ (&p.at (-1), &p.lane[3]);
    p.swing = 50;
    EXPECT_DOUBLE_EQ (p.stepStartPpq (3), 0.75);
}

namespace
{
/** Every step a walk of blocks finds from song sample `from`, with where it found it. */
std::vector<std::pair<std::int64_t, std::int64_t>> stepsFound (const GlitchPattern& p, double bpm, double rate, int block,
                                                               std::int64_t from, std::int64_t length)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> found;
    for (auto start = from; start < from + length; start += block)
    {
        const auto ppq = (double) start * bpm / (60.0 * rate); // as a host reports it
        for (auto s = PatternSteps::forBlock (p, ppq, bpm, rate, block); s.nextOffset() != PatternSteps::none; s.advance())
            found.emplace_back (s.nextStep(), start + s.nextOffset());
    }
    return found;
}
} // namespace

namespace
{
/** Every timing the pattern tests cover: 2 rates x 5 tempos x 6 sizes x triplets x 2 swings x
    3 block sizes. */
template <typename Check> int forEveryTiming (Check&& check)
{
    int configurations = 0;
    for (const double rate : { 44100.0, 48000.0 })
        for (const double bpm : { 40.0, 90.0, 120.0, 174.0, 300.0 })
            for (int size = 0; size < (int) patternSizeNames.size(); ++size)
                for (const bool triplet : { false, true })
                    for (const int swing : { 50, 66 })
                        for (const int block : { 64, 500, 2048 })
                        {
                            check (rate, bpm, size, triplet, swing, block);
                            ++configurations;
                        }
    return configurations;
}
} // namespace

TEST (PatternSteps, EveryStepFallsOnItsSampleOnceAtEveryTempoSizeSwingAndBlock)
{
    const auto configurations = forEveryTiming (
        [&] (double rate, double bpm, int size, bool triplet, int swing, int block)
        {
            GlitchPattern p;
            p.size = size;
            p.triplet = triplet;
            p.swing = swing;
            const auto samplesPerStep = p.stepPpq() * 60.0 / bpm * rate;
            // Twenty steps (at least ten seconds), from a start between steps.
            const auto length = (std::int64_t) std::max (20.0 * samplesPerStep, 10.0 * rate);
            const auto from = (std::int64_t) (7.3 * samplesPerStep);
            const auto found = stepsFound (p, bpm, rate, block, from, length);
            ASSERT_FALSE (found.empty());
            for (size_t i = 0; i < found.size(); ++i)
            {
                const auto [step, sample] = found[i];
                ASSERT_EQ (sample, std::llround (p.stepStartPpq (step) * 60.0 / bpm * rate))
                    << bpm << " BPM, " << patternSizeNames[(size_t) size] << (triplet ? "T" : "") << ", swing " << swing
                    << ", blocks of " << block << " at " << rate;
                if (i > 0)
                {
                    ASSERT_EQ (step, found[i - 1].first + 1); // none missed, none twice
                }
            }
            EXPECT_GE (found.front().second, from);
            EXPECT_LT (found.front().second - from, (std::int64_t) std::ceil (2.0 * samplesPerStep));
        });
    EXPECT_EQ (configurations, 2 * 5 * 6 * 2 * 2 * 3);
}

TEST (PatternSteps, TooCloseOrNoTimeIsNoSteps)
{
    GlitchPattern p;
    p.size = 5; // /32
    p.triplet = true;
    p.swing = 75;
    EXPECT_FALSE (PatternSteps::forBlock (p, 0.0, 1000.0, 2000.0, 512).isActive()); // a step shorter than 16 samples
    EXPECT_TRUE (PatternSteps::forBlock (p, 0.0, 300.0, 48000.0, 512).isActive());
    for (const double bpm : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_FALSE (PatternSteps::forBlock (p, 0.0, bpm, 48000.0, 512).isActive()) << bpm;
    EXPECT_FALSE (PatternSteps::forBlock (p, std::numeric_limits<double>::quiet_NaN(), 120.0, 48000.0, 512).isActive());
    EXPECT_FALSE (PatternSteps::forBlock (p, 1.0e15, 120.0, 48000.0, 512).isActive());               // past 2^50 samples
    EXPECT_EQ (PatternSteps::forBlock (p, 0.0, 120.0, 48000.0, 0).nextOffset(), PatternSteps::none); // an empty block
}

namespace
{
constexpr float constant = 0.3173f; // no step of CRUSH holds it: every sample of a hit changes

/** Which samples a pattern's hits hold, from song sample `from` on a host playing at `bpm`:
    the glitch core in blocks of `block` on a constant, the hits' CRUSH changing it. */
std::vector<bool> heldSamples (const GlitchPattern& p, double bpm, double rate, int block, std::int64_t from, int length,
                               const KeyedDraws* chances = nullptr)
{
    auto scheduler = std::make_unique<GlitchScheduler>();
    scheduler->prepare (rate);
    GlitchScheduler::BlockValues values;
    values.sampleRate = (float) rate;
    values.amount = 0.5f;
    values.engine = stutterEngine; // the hits play their own engine
    PatternBank bank;
    bank.patterns[0] = p;
    GlitchTiming timing;
    timing.sampleRate = rate;
    timing.patterns = &bank;
    GlitchTimingCarry carry;
    auto actions = std::make_unique<GlitchActions>();
    juce::Random random (1);
    std::vector<float> left ((size_t) block), right ((size_t) block);
    std::vector<bool> held ((size_t) length);
    for (int start = 0; start < length; start += block)
    {
        const auto n = std::min (block, length - start);
        const auto at = from + start;
        const HostTime time{ true, bpm, (double) at * bpm / (60.0 * rate), at };
        planGlitchActions ({}, n, time, timing, false, carry, *actions);
        scheduler->beginBlock (values, actions.get(), nullptr, at, chances);
        std::fill (left.begin(), left.end(), constant);
        std::fill (right.begin(), right.end(), constant);
        scheduler->processBlock (left.data(), right.data(), n, nullptr, random);
        for (int i = 0; i < n; ++i)
            held[(size_t) (start + i)] = left[(size_t) i] != constant;
    }
    return held;
}
} // namespace

TEST (PatternHits, StartAndEndOnTheirStepsToTheSample)
{
    // Hits of one step and of two, back to back and apart, in every size and swing.
    auto p = *readPattern ("lane=C-.CC-CC").pattern; // CRUSH changes every sample of the constant
    const auto configurations = forEveryTiming (
        [&] (double rate, double bpm, int size, bool triplet, int swing, int block)
        {
            p.size = size;
            p.triplet = triplet;
            p.swing = swing;
            const auto step = [&] (std::int64_t k) { return std::llround (p.stepStartPpq (k) * 60.0 / bpm * rate); };
            // One pass of the lane from a step before the song's bar 2 (a start between steps).
            const auto first = (std::int64_t) (4.0 / p.stepPpq()) - 1;
            const auto from = step (first) - 37;
            const auto length = (int) (step (first + 9) - from);
            const auto held = heldSamples (p, bpm, rate, block, from, length);
            std::vector<bool> expected ((size_t) length);
            for (auto k = first; k < first + 9; ++k)
                if (p.at (k).startsHit())
                    for (auto s = step (k); s < step (k + p.hitLengthAt (k)); ++s)
                        if (s >= from && s < from + length)
                            expected[(size_t) (s - from)] = true;
            const auto firstDifference = std::mismatch (held.begin(), held.end(), expected.begin()).first - held.begin();
            ASSERT_EQ (held, expected) << "first differs at " << from + firstDifference << ", " << bpm << " BPM, "
                                       << patternSizeNames[(size_t) size] << (triplet ? "T" : "") << ", swing " << swing
                                       << ", blocks of " << block << " at " << rate;
        });
    EXPECT_EQ (configurations, 720);
}

TEST (PatternHits, ExtremeTemposPlayTheirStepsOrNothing)
{
    // Steps of 16 samples or more play (hits come and go); closer ones play
    // nothing rather than a hit that never ends.
    const struct
    {
        double bpm, rate;
        const char* text;
        bool plays;
    } cases[] = {
        { 1000.0, 48000.0, "size=/32T swing=75 lane=C-.C", true }, // steps of 180 and 60 samples
        { 300.0, 44100.0, "size=/32T swing=50 lane=C-.C", true },  // 735
        { 1000.0, 8000.0, "size=/32T swing=50 lane=C-.C", true },  // 40
        { 1000.0, 3000.0, "size=/32T swing=75 lane=C-.C", false }, // 22.5 and 7.5
        { 1000.0, 2000.0, "size=/32T swing=50 lane=C-.C", false }, // 10
        { 1.0, 48000.0, "size=/16 swing=50 lane=C-.C", true },     // 15 s: the first hit holds throughout
    };
    for (const auto& c : cases)
    {
        const auto p = *readPattern (c.text).pattern;
        const auto held = heldSamples (p, c.bpm, c.rate, 512, 0, (int) c.rate * 2);
        const auto count = std::count (held.begin(), held.end(), true);
        if (!c.plays)
            EXPECT_EQ (count, 0) << c.text << " at " << c.bpm << " BPM, " << c.rate;
        else if (c.bpm == 1.0)
            EXPECT_EQ (count, (std::ptrdiff_t) held.size());
        else
        {
            // The lane holds 3 of its 4 steps; swing moves the share.
            EXPECT_GT (count, (std::ptrdiff_t) held.size() / 2) << c.text << " at " << c.bpm << " BPM, " << c.rate;
            EXPECT_LT (count, (std::ptrdiff_t) held.size() * 15 / 16) << c.text << " at " << c.bpm << " BPM, " << c.rate;
        }
    }
}

TEST (PatternHits, AChanceOfHalfPlaysAboutHalfTheHitsTheSameOnEveryPass)
{
    const auto p = *readPattern ("lane=C. chance=5.").pattern;
    const KeyedDraws chances (99, true);
    const auto rate = 48000.0, bpm = 120.0;
    const auto length = (int) (800 * p.stepPpq() * 60.0 / bpm * rate); // 400 hits' steps
    const auto count = [] (const std::vector<bool>& held)
    {
        int hits = 0;
        for (size_t i = 1; i < held.size(); ++i)
            hits += held[i] && !held[i - 1] ? 1 : 0;
        return hits + (held.front() ? 1 : 0);
    };
    const auto played = heldSamples (p, bpm, rate, 512, 0, length, &chances);
    const auto hits = count (played);
    std::printf ("a chance of 50 %%: %d of 400 hits played\n", hits);
    EXPECT_GE (hits, 160);
    EXPECT_LE (hits, 240);
    EXPECT_EQ (heldSamples (p, bpm, rate, 333, 0, length, &chances), played); // another pass, other blocks
    EXPECT_EQ (count (heldSamples (p, bpm, rate, 512, 0, length)), 400);      // no chances drawn: every hit
}

TEST (PatternHits, NoHitIsStuckWhenTheHostJumpsBackOrStops)
{
    // A hit of the whole lane, then the transport back before it, then stopped: the hit ends.
    const auto p = *readPattern ("lane=C---------------").pattern;
    auto scheduler = std::make_unique<GlitchScheduler>();
    scheduler->prepare (48000.0);
    GlitchScheduler::BlockValues values;
    values.sampleRate = 48000.0f;
    PatternBank bank;
    bank.patterns[0] = p;
    GlitchTiming timing;
    timing.sampleRate = 48000.0;
    timing.patterns = &bank;
    GlitchTimingCarry carry;
    auto actions = std::make_unique<GlitchActions>();
    juce::Random random (1);
    std::vector<float> l (512, constant), r (512, constant);
    const auto playAt = [&] (std::optional<double> ppq, bool playing)
    {
        planGlitchActions ({}, 512, { playing, 120.0, ppq, {} }, timing, false, carry, *actions);
        scheduler->beginBlock (values, actions.get());
        scheduler->processBlock (l.data(), r.data(), 512, nullptr, random);
    };
    playAt (0.0, true);
    EXPECT_TRUE (scheduler->eventActive());
    playAt (0.5, true);
    EXPECT_TRUE (scheduler->eventActive());
    playAt (-0.5, true); // back before the hit's step: the first step there (a hold) ends it
    EXPECT_FALSE (scheduler->eventActive());
    playAt (0.0, true);
    EXPECT_TRUE (scheduler->eventActive());
    playAt ({}, false); // stopped
    EXPECT_FALSE (scheduler->eventActive());
}

namespace
{
PatternBank restored (const juce::String& children, VexiloProcessor& p)
{
    const auto xml = juce::parseXML ("<VexiloState p0=\"0.25\">" + children + "</VexiloState>");
    const auto blob = state::wrap (*xml);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    PatternBank bank;
    for (int i = 0; i < PatternBank::numPatterns; ++i)
        bank.patterns[(size_t) i] = p.getPattern (i);
    bank.chosen = p.getChosenPattern();
    return bank;
}
} // namespace

TEST (PatternState, ThePatternsAndTheChosenOneComeBackWithTheProject)
{
    auto owned = std::make_unique<VexiloProcessor>(), copy = std::make_unique<VexiloProcessor>();
    owned->setPattern (2, *readPattern ("lane=S-.C swing=66 size=1/8T").pattern);
    owned->setPattern (11, *readPattern ("lane=X. chance=3.").pattern);
    owned->choosePattern (11);
    owned->setPluginParameter (slot::pattern, 1.0f);
    juce::MemoryBlock saved;
    owned->getStateInformation (saved);
    copy->setStateInformation (saved.getData(), (int) saved.getSize());
    for (int i = 0; i < PatternBank::numPatterns; ++i)
        EXPECT_EQ (copy->getPattern (i), owned->getPattern (i)) << i;
    EXPECT_EQ (copy->getChosenPattern(), 11);
    EXPECT_EQ (copy->getPluginParameter (slot::pattern), 1.0f);

    // Only what differs from an empty pattern is written; a state without patterns has no child.
    const auto xml = state::unwrap (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml->getChildByName (state::patternsTag), nullptr);
    EXPECT_EQ (xml->getChildByName (state::patternsTag)->getNumChildElements(), 2);
    juce::MemoryBlock plain;
    std::make_unique<VexiloProcessor>()->getStateInformation (plain);
    EXPECT_EQ (state::unwrap (plain.getData(), (int) plain.getSize())->getNumChildElements(), 0);
}

TEST (PatternState, ABadChildLeavesItsPatternEmptyAndTheRestLoads)
{
    auto p = std::make_unique<VexiloProcessor>();
    const auto text = [] (const char* t) { return *readPattern (t).pattern; };
    const std::string huge (100000, 'S');
    const struct
    {
        juce::String children;
        int chosen;
        std::vector<std::pair<int, GlitchPattern>> patterns; // the ones that read
    } cases[] = {
        { "", 0, {} }, // none: PATTERN has nothing
        { "<Patterns version=\"1\" chosen=\"3\"><Pattern number=\"3\" text=\"lane=C.\"/></Patterns>",
          2,
          { { 2, text ("lane=C.") } } },
        { "<Patterns chosen=\"99\"><Pattern number=\"1\" text=\"lane=Q\"/><Pattern text=\"lane=S\"/></Patterns>", 11, {} },
        { "<Patterns chosen=\"-4\" colour=\"red\"><Pattern number=\"2\" text=\"lane=G\" extra=\"1\"/>"
          "<Pattern number=\"2\" text=\"lane=C\"/><Unknown/></Patterns>",
          0,
          { { 1, text ("lane=G") } } }, // repeated: the first counts
        { "<Patterns version=\"7\"><Pattern number=\"1\" text=\"lane=" + juce::String (huge) + "\"/></Patterns>", 0, {} },
        { "<Patterns><Pattern number=\"13\" text=\"lane=S\"/><Pattern number=\"x\" text=\"lane=S\"/></Patterns>", 0, {} },
    };
    for (const auto& c : cases)
    {
        p->setPattern (5, text ("lane=M")); // what was there before the state
        const auto bank = restored (c.children, *p);
        EXPECT_FLOAT_EQ (p->getPluginParameter (slot::amount), 0.25f) << c.children.substring (0, 80);
        EXPECT_EQ (bank.chosen, c.chosen) << c.children.substring (0, 80);
        // A state from before PATTERN CHOICE was a host parameter: the host's parameter shows its choice.
        const auto* choice = p->getHostParameter (slot::patternChoice);
        EXPECT_EQ (choice->convertFrom0to1 (choice->getValue()), (float) (c.chosen + 1)) << c.children.substring (0, 80);
        PatternBank expected;
        for (const auto& [i, pattern] : c.patterns)
            expected.patterns[(size_t) i] = pattern;
        for (int i = 0; i < PatternBank::numPatterns; ++i)
            EXPECT_EQ (bank.patterns[(size_t) i], expected.patterns[(size_t) i]) << i << " in " << c.children.substring (0, 80);
    }
}

namespace
{
/** A processor playing PATTERN on a host at 120 BPM from the song's start, on a constant: the
    samples its events hold (CRUSH changes every one), with `midi` at its song samples. */
std::vector<bool> playedThrough (VexiloProcessor& p, int length, const std::vector<std::pair<int, juce::MidiMessage>>& midi,
                                 const std::function<void (int)>& beforeBlock = {}, bool* allFinite = nullptr)
{
    test::HostTimeline head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    std::vector<bool> held ((size_t) length);
    for (int start = 0; start < length; start += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill (block.getWritePointer (ch), block.getWritePointer (ch) + 512, constant);
        juce::MidiBuffer events;
        for (const auto& [at, message] : midi)
            if (at >= start && at < start + 512)
                events.addEvent (message, at - start);
        head.sample = start;
        if (beforeBlock)
            beforeBlock (start);
        p.processBlock (block, events);
        for (int i = 0; i < 512 && start + i < length; ++i)
            held[(size_t) (start + i)] = block.getSample (0, i) != constant;
        if (allFinite != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    *allFinite = *allFinite && std::isfinite (block.getSample (ch, i));
    }
    p.setPlayHead (nullptr);
    return held;
}
} // namespace

TEST (PatternNotes, ANotePicksAPatternThatTakesOverAtTheNextBarOrThePatternsEnd)
{
    // Pattern 1 hits every fourth sixteenth, pattern 2 every second; note 49, program 1 or
    // the host's PATTERN CHOICE automated to 2 picks pattern 2 a little after 1.25 s (the
    // third bar starts at 4 s at 120 BPM: bars are 2 s). Program 12 and up pick nothing. A
    // MIDI pick moves the host's parameter; the saved choice is its value.
    constexpr int sixteenth = 6000; // samples at 120 BPM, 48 kHz
    const std::optional<juce::MidiMessage> picks[] = { juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100),
                                                       juce::MidiMessage::programChange (3, 1), std::nullopt };
    for (const bool atPatternEnd : { false, true })
        for (const auto& pick : picks)
        {
            const auto what = pick ? pick->getDescription() : juce::String ("PATTERN CHOICE automated");
            auto p = std::make_unique<VexiloProcessor>();
            p->setPluginParameter (slot::amount, 0.5f);
            p->setPattern (0, *readPattern ("lane=C...").pattern);
            p->setPattern (1, *readPattern ("lane=C.C.").pattern);
            p->choosePattern (0);
            p->setPluginParameter (slot::pattern, 1.0f);
            if (atPatternEnd)
            {
                auto xml =
                    juce::parseXML ("<VexiloState p41=\"1\" p0=\"0.5\"><Patterns version=\"1\" chosen=\"1\" switch=\"end\">"
                                    "<Pattern number=\"1\" text=\"lane=C...\"/><Pattern number=\"2\" text=\"lane=C.C.\"/>"
                                    "</Patterns></VexiloState>");
                const auto blob = state::wrap (*xml);
                p->setStateInformation (blob.getData(), (int) blob.getSize());
            }
            const auto noteAt = 2 * sixteenth * 4 + 3 * sixteenth + 100; // in bar 1, after its 4th sixteenth
            std::vector<std::pair<int, juce::MidiMessage>> midi{ { noteAt - 50, juce::MidiMessage::programChange (1, 12) },
                                                                 { noteAt + 6 * sixteenth,
                                                                   juce::MidiMessage::programChange (1, 127) } };
            if (pick)
                midi.push_back ({ noteAt, *pick });
            const auto automate = [&] (int blockStart)
            {
                if (!pick && blockStart <= noteAt && noteAt < blockStart + 512)
                    test::setHost (*p, slot::patternChoice, 2.0f);
            };
            const auto held = playedThrough (*p, 32 * sixteenth, midi, automate);
            const auto switchStep = atPatternEnd ? 12 : 16; // the next cycle of 4 steps, or bar 2 (16 sixteenths)
            for (int k = 0; k < 32; ++k)
            {
                const auto hitOfOne = k % 4 == 0, hitOfTwo = k % 2 == 0;
                EXPECT_EQ (held[(size_t) (k * sixteenth + 10)], k < switchStep ? hitOfOne : hitOfTwo)
                    << "step " << k << (atPatternEnd ? ", at the pattern's end" : ", at the bar") << ", " << what;
            }
            EXPECT_EQ (p->getChosenPattern(), 1) << what;
            p->pushControllerMoves(); // the window's timer
            EXPECT_EQ (p->getHostParameter (slot::patternChoice)
                           ->convertFrom0to1 (p->getHostParameter (slot::patternChoice)->getValue()),
                       2.0f)
                << what;
            juce::MemoryBlock saved;
            p->getStateInformation (saved);
            const auto xml = state::unwrap (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (state::readPatterns (*xml).chosen, 1) << what;
            EXPECT_EQ (xml->getIntAttribute (state::slotAttribute (slot::patternChoice)), 2) << what;
        }
}

TEST (PatternNotes, EditsAndAPreparationKeepWhatTheNotesPicked)
{
    // Note 50 picks pattern 3, which plays from bar 2 and is edited while it plays; note 49
    // then picks pattern 2, and pattern 1 is edited while the pick waits for bar 4. An edit
    // is no choice: the picked pattern goes on playing, with the edit, and the waiting pick
    // takes over at its bar.
    constexpr int sixteenth = 6000;
    auto p = std::make_unique<VexiloProcessor>();
    p->setPluginParameter (slot::amount, 0.5f);
    p->setPattern (0, *readPattern ("lane=...C").pattern);
    p->setPattern (1, *readPattern ("lane=CC..").pattern);
    p->setPattern (2, *readPattern ("lane=C.C.").pattern);
    p->setPluginParameter (slot::pattern, 1.0f);
    auto editedThree = false, editedOne = false;
    const auto held = playedThrough (*p, 64 * sixteenth,
                                     { { 2 * sixteenth, juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) },
                                       { 36 * sixteenth + 100, juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100) } },
                                     [&] (int start)
                                     {
                                         if (start >= 24 * sixteenth && !std::exchange (editedThree, true))
                                             p->setPattern (2, *readPattern ("lane=C...").pattern);
                                         if (start >= 40 * sixteenth && !std::exchange (editedOne, true))
                                             p->setPattern (0, *readPattern ("lane=..C.").pattern);
                                     });
    for (int k = 0; k < 64; ++k)
    {
        if (k == 24)
            continue; // the edit lands in this step's block
        const auto expected = k < 16 ? k % 4 == 3 : k < 24 ? k % 2 == 0 : k < 48 ? k % 4 == 0 : k % 4 < 2;
        EXPECT_EQ (held[(size_t) (k * sixteenth + 10)], expected) << "step " << k;
    }
    EXPECT_EQ (p->getChosenPattern(), 1);
    // Prepared again (a host's new rate or block size), the picked pattern plays on.
    const auto again = playedThrough (*p, 16 * sixteenth, {});
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (again[(size_t) (k * sixteenth + 10)], k % 4 < 2) << "step " << k << " after preparing again";
    EXPECT_EQ (p->getChosenPattern(), 1);
}

TEST (PatternNotes, OtherNotesStillTriggerAndPickingEveryBlockLeavesNothingStuck)
{
    auto p = std::make_unique<VexiloProcessor>();
    p->setPluginParameter (slot::amount, 0.5f);
    p->setPluginParameter (slot::mode, 1.0f); // CRUSH for a note's event too
    for (int i = 0; i < 12; ++i)
        p->setPattern (i, *readPattern (i % 2 == 0 ? "lane=C-.." : "lane=.C--").pattern);
    p->setPluginParameter (slot::pattern, 1.0f);
    std::vector<std::pair<int, juce::MidiMessage>> midi;
    for (int block = 0; block < 400; ++block) // a pick in every block
        midi.push_back ({ block * 512 + 7, juce::MidiMessage::noteOn (1, 48 + block % 12, (juce::uint8) 100) });
    midi.push_back ({ 400 * 512 + 3, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }); // an ordinary note
    const auto held = playedThrough (*p, 440 * 512, midi);
    EXPECT_TRUE (held[400 * 512 + 5]); // the ordinary note started its event at its block
    // Hits come and go under the picks: some samples held, some not.
    const auto heldCount = std::count (held.begin(), held.begin() + 400 * 512, true);
    EXPECT_GT (heldCount, 0);
    EXPECT_LT (heldCount, 400 * 512);
}

TEST (PatternNotes, AChoiceEveryBlockProgramsNotesAndPatternOffMidSweepLeaveNothingStuckOrLost)
{
    // Twelve patterns of swept CRUSH hits. For 300 blocks the host's PATTERN CHOICE moves
    // every block, a program change comes every block and a note every third, in the same
    // block as the choice: the output stays finite and the patterns are as they were. Then
    // in one block the host moves to 4 and a note picks 10: the note's pick, the later of
    // the two, plays from the next bar and the host shows it. PATTERN off in the middle of
    // a swept hit ends the hit at once.
    auto p = std::make_unique<VexiloProcessor>();
    p->setPluginParameter (slot::amount, 0.5f);
    for (int i = 0; i < 12; ++i)
        p->setPattern (i, *readPatternLine (i % 2 == 0 ? "lane=C--- amount=1..9" : "lane=.C-- amount=.8.2").pattern);
    const auto before = p->getPatterns();
    p->setPluginParameter (slot::pattern, 1.0f);
    constexpr int chaos = 300 * 512, pickAt = chaos + 9;
    std::vector<std::pair<int, juce::MidiMessage>> midi;
    for (int block = 0; block < 300; ++block)
    {
        midi.push_back ({ block * 512 + 5, juce::MidiMessage::programChange (1, (block * 7) % 16) });
        if (block % 3 == 0)
            midi.push_back (
                { block * 512 + 9, juce::MidiMessage::noteOn (1, kFirstPatternNote + (block * 5) % 12, (juce::uint8) 90) });
    }
    midi.push_back ({ pickAt, juce::MidiMessage::noteOn (1, kFirstPatternNote + 9, (juce::uint8) 90) });
    const auto automate = [&] (int start)
    {
        if (start <= chaos)
            test::setHost (*p, slot::patternChoice, start == chaos ? 4.0f : (float) (1 + (start / 512 * 11) % 12));
    };
    auto finite = true;
    playedThrough (*p, chaos + 2 * 96000, midi, automate, &finite);
    EXPECT_TRUE (finite);
    EXPECT_TRUE (p->getPatterns().patterns == before.patterns);
    p->pushControllerMoves();
    const auto* choice = p->getHostParameter (slot::patternChoice);
    EXPECT_EQ (p->getChosenPattern(), 9);
    EXPECT_EQ (choice->convertFrom0to1 (choice->getValue()), 10.0f);

    // PATTERN off 100 samples into a swept hit of four sixteenths: the next samples are the input.
    auto q = std::make_unique<VexiloProcessor>();
    q->setPluginParameter (slot::amount, 0.5f);
    q->setPattern (0, *readPatternLine ("lane=C--- amount=1..9").pattern);
    q->setPluginParameter (slot::pattern, 1.0f);
    const auto held = playedThrough (*q, 48000, {},
                                     [&] (int start)
                                     {
                                         if (start == 6144) // a block inside the first hit (0 to 24000)
                                             q->setPluginParameter (slot::pattern, 0.0f);
                                     });
    EXPECT_TRUE (held[6000]);
    EXPECT_EQ (std::count (held.begin() + 6144 + 1024, held.end(), true), 0) << "the hit ended with PATTERN";
}
