// REPEAT: every draw of the audio path keyed to where it happens and to the instance's seed,
// so that a part plays the same glitches on every pass, at any block size and from any start.
#include "ChanceCells.h"
#include "DemoLoop.h"
#include "FactoryPresets.h"
#include "GlitchScheduler.h"
#include "KeyedDraws.h"
#include "StateFormat.h"
#include "support/AudioFiles.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

using namespace korrin;

namespace
{
// The 1 % points of the chi-square distribution with 99 degrees of freedom, and of a
// correlation coefficient over a million pairs (2.576 / sqrt (n)).
constexpr double chiSquare99At1Percent = 134.642;
constexpr int numKeys = 1000000;

struct Uniformity
{
    double chiSquare, neighbourCorrelation;
};

template <typename Draw> Uniformity uniformityOf (Draw&& draw)
{
    std::array<int, 100> bins{};
    double sum = 0.0, sumSq = 0.0, sumLag = 0.0, previous = 0.0;
    for (int k = 0; k < numKeys; ++k)
    {
        const auto u = (double) draw (k);
        ++bins[(size_t) std::min (99, (int) (u * 100.0))];
        sum += u;
        sumSq += u * u;
        if (k > 0)
            sumLag += u * previous;
        previous = u;
    }
    const auto expected = numKeys / 100.0;
    double chi = 0.0;
    for (const auto count : bins)
        chi += (count - expected) * (count - expected) / expected;
    const auto mean = sum / numKeys;
    const auto variance = sumSq / numKeys - mean * mean;
    return { chi, (sumLag / (numKeys - 1) - mean * mean) / variance };
}
} // namespace

TEST (KeyedDraws, AreUniformAndNeighboursUncorrelated)
{
    const double correlationAt1Percent = 2.576 / std::sqrt ((double) numKeys);
    for (const std::uint64_t seed : { (std::uint64_t) 0, (std::uint64_t) 1, std::numeric_limits<std::uint64_t>::max() })
    {
        const KeyedDraws draws (seed, true);
        const std::pair<const char*, std::function<float (int)>> cases[] = {
            { "event lengths", [&] (int k) { return draws.uniform (DrawStream::eventLength, k); } },
            { "a second draw", [&] (int k) { return draws.uniform (DrawStream::lineDraw, k, 1); } },
            { "keys far out, negative",
              [&] (int k) { return draws.uniform (DrawStream::sprayLeft, k - (std::int64_t{ 1 } << 41)); } },
            { "SCATTER's gain bits",
              [&] (int k) { return KeyedDraws::unitFloat ((draws.bits (DrawStream::scatter, k) >> 16) & 0xffffff); } },
            { "one stream against another",
              [&] (int k) {
                  return k % 2 == 0 ? draws.uniform (DrawStream::sprayLeft, k / 2)
                                    : draws.uniform (DrawStream::sprayRight, k / 2);
              } },
        };
        for (const auto& [name, draw] : cases)
        {
            const auto u = uniformityOf (draw);
            if (seed == 1)
                std::printf ("%-28s chi-square %.1f (1 %%: %.1f), neighbours' correlation %+.5f (1 %%: %.5f)\n", name,
                             u.chiSquare, chiSquare99At1Percent, u.neighbourCorrelation, correlationAt1Percent);
            EXPECT_LT (u.chiSquare, chiSquare99At1Percent) << name << ", seed " << seed;
            EXPECT_LT (std::abs (u.neighbourCorrelation), correlationAt1Percent) << name << ", seed " << seed;
        }
    }
    // The two timelines and two seeds share no draws.
    const KeyedDraws song (5, true), free (5, false), other (6, true);
    EXPECT_NE (song.bits (DrawStream::eventLength, 100), free.bits (DrawStream::eventLength, 100));
    EXPECT_NE (song.bits (DrawStream::eventLength, 100), other.bits (DrawStream::eventLength, 100));
}

TEST (ChanceCells, ComeTrueAsOftenAsTheChanceAndWhereverTheTimelineIsCut)
{
    const KeyedDraws draws (42, true);
    for (const double chance : { 1.0 / 48000.0, 10.0 / 44100.0, 0.01, 0.3 })
    {
        ChanceCells cells;
        cells.setChance (chance);
        const auto span = (std::int64_t) std::min (2.0e7, 2.0e5 / chance);
        std::int64_t hits = 0;
        std::vector<std::int64_t> whole, cut;
        for (auto at = cells.firstHit (draws, 0, span); at < span; at = cells.firstHit (draws, at + 1, span))
        {
            ++hits;
            if (whole.size() < 2000)
                whole.push_back (at);
        }
        const auto expected = chance * (double) span;
        EXPECT_NEAR ((double) hits, expected, 4.0 * std::sqrt (expected)) << chance;

        // Asked in pieces of any length, the same samples.
        juce::Random lengths (3);
        for (std::int64_t from = 0; cut.size() < whole.size();)
        {
            const auto until = from + 1 + lengths.nextInt (5000);
            for (auto at = cells.firstHit (draws, from, until); at < until; at = cells.firstHit (draws, at + 1, until))
                cut.push_back (at);
            from = until;
        }
        cut.resize (whole.size());
        EXPECT_EQ (cut, whole) << chance;
    }
    ChanceCells never, always;
    always.setChance (1.0);
    EXPECT_EQ (never.firstHit (draws, -7, 100), 100);
    EXPECT_EQ (always.firstHit (draws, -7, 100), -7);
}

namespace
{
/** Events started by the auto-trigger in `minutes` of noise through a scheduler at 48 kHz,
    in blocks of 32 (events last 384 samples at least, so none hides inside a block). */
int eventsIn (int minutes, int engine, const KeyedDraws* keyed)
{
    GlitchScheduler scheduler;
    scheduler.prepare (48000.0);
    GlitchScheduler::BlockValues values;
    values.sampleRate = 48000.0f;
    values.amount = 0.5f;
    values.rate = 10.0f;
    values.autoTriggerEnabled = true;
    values.engine = engine;
    juce::Random random (9);
    std::array<float, 32> left{}, right{};
    auto events = 0;
    auto wasRunning = false;
    for (std::int64_t key = 0; key < (std::int64_t) minutes * 60 * 48000; key += 32)
    {
        left.fill (0.25f);
        right.fill (-0.25f);
        scheduler.beginBlock (values, nullptr, keyed, key);
        scheduler.processBlock (left.data(), right.data(), 32, nullptr, random);
        events += scheduler.eventActive() && !wasRunning ? 1 : 0;
        wasRunning = scheduler.eventActive();
    }
    return events;
}
} // namespace

TEST (KeyedDraws, TheAutoTriggerStartsAsManyEventsAsTheRunningGenerator)
{
    const KeyedDraws keyed (77, true);
    for (const int engine : { (int) crushEngine, (int) scatterEngine })
    {
        const auto running = eventsIn (30, engine, nullptr);
        const auto repeating = eventsIn (30, engine, &keyed);
        std::printf ("%s: %d events in 30 minutes with REPEAT off, %d with it on (%+.1f %%)\n", engineNames[(size_t) engine],
                     running, repeating, 100.0 * (repeating - running) / running);
        EXPECT_NEAR ((double) repeating, (double) running, 0.05 * running) << engineNames[(size_t) engine];
    }
}

namespace
{
/** A part as a musician sets it up: a factory preset or the auto-trigger with one engine,
    REPEAT on, and how long after a start its renders may differ (what the chain remembers:
    3 s, and a grain feedback's repeats until they are 90 dB down). */
struct Part
{
    juce::String name;
    std::function<void (VexiloProcessor&)> setUp;
    double settleSeconds = 3.0;
    double bpm = 120.0;       // the host's tempo
    bool startsEvents = true; // its draws start events (not only spray grains)
};

double settleFor (const presets::FactoryPreset& preset)
{
    float mix = 0.0f, feedback = 0.3f, time = 250.0f;
    for (auto [slotIndex, value] : preset.values)
    {
        mix = slotIndex == slot::gmix ? value : mix;
        feedback = slotIndex == slot::gfb ? value : feedback;
        time = slotIndex == slot::gtime ? value : time;
    }
    if (mix <= 0.001f || feedback <= 0.0f)
        return 3.0;
    const auto repeats = std::ceil (std::log (std::pow (10.0, -90.0 / 20.0)) / std::log ((double) feedback));
    return 3.0 + repeats * (time + 60.0) * 0.001;
}

/** A preset's patterns draw where a hit has a chance, and SCATTER's hits draw their bursts. */
bool patternDraws (const presets::FactoryPreset& preset)
{
    if (!preset.patterns)
        return false;
    for (const auto& p : preset.patterns->patterns)
        for (int i = 0; i < p.steps; ++i)
            if (const auto& step = p.lane[(size_t) i]; step.startsHit() && (step.chance < 100 || step.engine == scatterEngine))
                return true;
    return false;
}

bool draws (const presets::FactoryPreset& preset)
{
    std::map<int, float> v (preset.values.begin(), preset.values.end());
    const auto at = [&v] (int s, float otherwise) { return v.count (s) > 0 ? v[s] : otherwise; };
    return at (slot::autoTrigger, 0.0f) > 0.5f || (at (slot::gmix, 0.0f) > 0.001f && at (slot::gspray, 0.2f) > 0.0f) ||
           (int) at (slot::mode, 0.0f) == scatterEngine || patternDraws (preset);
}

/** A loop of its own for the sample slot, at 44.1 kHz (so it plays at a ratio at either of
    the tests' rates) and 1.3 s long, written once. */
juce::File loopForTheSampleSlot()
{
    static const auto file = []
    {
        const auto length = (size_t) (1.3 * 44100.0);
        std::vector<float> left (length), right (length);
        for (size_t i = 0; i < length; ++i)
        {
            const auto t = (double) i / 44100.0;
            left[i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 311.0 * t);
            right[i] = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1733.0 * t) * (float) (1.0 - t / 1.3);
        }
        juce::WavAudioFormat wav;
        return test::writeAudio (
            wav, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korrin-repeat-loop.wav"),
            { left, right }, 44100.0, 32);
    }();
    return file;
}

/** Every stage on, its settings held still: the filter with its LFO in hertz and its
    envelope, the pitch shifter, BIT CRUSH, the bands' widths, the grain delay with spray and
    feedback, the auto-pan in hertz, and a loaded sample over the input. */
Part everyStageOn()
{
    const auto setUp = [] (VexiloProcessor& p)
    {
        using namespace slot;
        for (auto [s, v] : { std::pair<int, float>{ filterOn, 1.0f },
                             { mfreq, 1400.0f },
                             { mres, 2.0f },
                             { mlfo, 0.37f },
                             { mdepth, 0.6f },
                             { menv, 0.3f },
                             { pitch, 7.0f },
                             { crush, 0.3f },
                             { swid1, 0.8f },
                             { swid1 + 2, 0.2f },
                             { gmix, 0.4f },
                             { gspray, 0.5f },
                             { gfb, 0.3f },
                             { gpitch, 3.0f },
                             { panrate, 0.7f },
                             { pandep, 0.5f } })
            p.setPluginParameter (s, v);
        ASSERT_EQ (p.loadSample (loopForTheSampleSlot()), "");
    };
    return { "Every stage on", setUp, 3.0 + std::ceil (-90.0 / 20.0 / std::log10 (0.3)) * (250.0 + 60.0) * 0.001, 120.0, false };
}

std::vector<Part> partsThatDraw()
{
    std::vector<Part> parts;
    juce::String error;
    for (const auto& preset : presets::factoryPresets (error))
        if (draws (preset))
        {
            std::map<int, float> v (preset.values.begin(), preset.values.end());
            parts.push_back ({ preset.name,
                               [blob = preset.stateBlob()] (VexiloProcessor& p)
                               { p.setStateInformation (blob.getData(), (int) blob.getSize()); },
                               settleFor (preset), 120.0, v[slot::autoTrigger] > 0.5f || preset.patterns.has_value() });
        }
    // On the grid each engine at its own tempo and division, 40 to 300 BPM, 1/2 to /32: the
    // lines (and an event under way at a start) stay within the 3 s the renders may differ.
    constexpr double tempos[] = { 40.0, 90.0, 174.0, 300.0, 60.0, 140.0 };
    constexpr int divisions[] = { 1, 0, 3, 4, 2, 3 }; // 1/4, 1/2, /16, /32, 1/8, /16
    static_assert (std::size (tempos) == (size_t) numEngines && std::size (divisions) == (size_t) numEngines);
    for (int engine = 0; engine < numEngines; ++engine)
        for (const bool grid : { false, true })
        {
            const auto division = grid ? divisions[engine] : -1;
            parts.push_back ({ juce::String (engineNames[(size_t) engine]) +
                                   (grid ? " on the grid at " + juce::String (tempos[engine]) + " BPM" : " free"),
                               [engine, grid, division] (VexiloProcessor& p)
                               {
                                   p.setPluginParameter (slot::amount, 0.5f);
                                   p.setPluginParameter (slot::autoTrigger, 1.0f);
                                   p.setPluginParameter (slot::mode, (float) engine);
                                   p.setPluginParameter (slot::grid, grid ? 1.0f : 0.0f);
                                   p.tempoSyncIndex = division;
                               },
                               3.0, grid ? tempos[engine] : 120.0 });
        }
    parts.push_back (everyStageOn());
    return parts;
}

/** The demo loop, over and over: the song's input at its sample `k`. */
struct SongInput
{
    explicit SongInput (double rate) : loop (render::makeDemoLoop (rate)) {}
    float at (int channel, std::int64_t k) const { return loop.getSample (channel, (int) (k % loop.getNumSamples())); }
    juce::AudioBuffer<float> loop;
};

/** `seconds` of the part from song position `from` (samples), as a host plays it from there:
    a fresh instance with the project's seed, prepared, fed the song's input. The transport may
    jump back to `loopStart` on reaching `loopEnd`. */
juce::AudioBuffer<float> play (const Part& part, const SongInput& song, double rate, std::int64_t from, std::int64_t length,
                               int blockSize, int runningSeed = 1, std::int64_t loopEnd = -1, std::int64_t loopStart = 0)
{
    test::HostTimeline head;
    head.rate = rate;
    head.bpm = part.bpm;
    auto p = std::make_unique<VexiloProcessor>();
    p->setPlayHead (&head);
    p->seedRandom (runningSeed); // REPEAT draws nothing from it
    part.setUp (*p);
    p->setSeed (0x5eed);
    p->setPluginParameter (slot::repeat, 1.0f);
    p->prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> out (2, (int) length);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto position = from;
    for (int start = 0; start < (int) length; start += blockSize)
    {
        const auto n = std::min (blockSize, (int) length - start);
        if (loopEnd > 0 && position >= loopEnd)
            position = loopStart + (position - loopEnd); // the loop jumps at a block's start
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, song.at (ch, position + i));
        head.sample = position;
        p->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
        position += n;
    }
    p->setPlayHead (nullptr);
    return out;
}

/** The largest difference of two stretches, in dB of `peak`. */
double differenceDb (const juce::AudioBuffer<float>& a, int fromA, const juce::AudioBuffer<float>& b, int fromB, int length,
                     float peak)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, fromA + i) - b.getSample (ch, fromB + i)));
    return juce::Decibels::gainToDecibels (worst / peak, -400.0f);
}
} // namespace

TEST (Repeat, EveryFactoryPresetThatDrawsCarriesItsSeedAndRepeat)
{
    juce::String error;
    auto drawing = 0;
    for (const auto& preset : presets::factoryPresets (error))
    {
        const auto blob = preset.stateBlob();
        const auto xml = state::unwrap (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        if (!draws (preset))
        {
            EXPECT_FALSE (xml->hasAttribute (state::seedAttribute)) << preset.name; // loading it draws a fresh one
            continue;
        }
        ++drawing;
        EXPECT_TRUE (preset.seed.has_value()) << preset.name;
        EXPECT_EQ (state::readSeed (*xml), preset.seed) << preset.name;
        EXPECT_EQ (xml->getDoubleAttribute (state::slotAttribute (slot::repeat)), 1.0) << preset.name;
    }
    EXPECT_EQ (drawing, 9);
}

TEST (Repeat, PlaysTheSameFromAnyStartAtAnyBlockSize)
{
    constexpr int numStarts = 100;
    constexpr double window = 1.0, firstStart = 16.0, spread = 60.0;
    for (const double rate : { 44100.0, 48000.0 })
    {
        const SongInput song (rate);
        for (const auto& part : partsThatDraw())
        {
            const auto settle = (std::int64_t) (part.settleSeconds * rate), compared = (std::int64_t) (window * rate);
            const auto total = (std::int64_t) ((firstStart + spread) * rate) + settle + compared;
            const auto fromTheTop = play (part, song, rate, 0, total, 64);
            const auto peak = fromTheTop.getMagnitude (0, fromTheTop.getNumSamples());
            ASSERT_GT (peak, 0.0f) << part.name;
            int alike = 0;
            double worst = -400.0;
            for (int i = 0; i < numStarts; ++i)
            {
                const auto start = (std::int64_t) ((firstStart + spread * i / numStarts) * rate) + 7 * i; // off any grid
                const auto later = play (part, song, rate, start, settle + compared, 2048);
                const auto db = differenceDb (fromTheTop, (int) (start + settle), later, (int) settle, (int) compared, peak);
                alike += db <= -90.0 ? 1 : 0;
                worst = std::max (worst, db);
            }
            std::printf ("%-26s %.1f kHz: %d of %d starts alike 90 dB down after %.1f s (the worst %.1f dB)\n",
                         part.name.toRawUTF8(), rate / 1000.0, alike, numStarts, part.settleSeconds, worst);
            EXPECT_GE (alike, 99) << part.name << " at " << rate;
        }
    }
}

TEST (Repeat, TwoRendersAreTheSameToTheBitWhateverTheRunningGenerator)
{
    const SongInput song (48000.0);
    for (const auto& part : partsThatDraw())
    {
        const auto one = play (part, song, 48000.0, 0, 20 * 48000, 512, 1);
        const auto two = play (part, song, 48000.0, 0, 20 * 48000, 333, 2);
        auto same = true;
        for (int ch = 0; ch < 2; ++ch)
            same = same && std::memcmp (one.getReadPointer (ch), two.getReadPointer (ch), sizeof (float) * 20 * 48000) == 0;
        EXPECT_TRUE (same) << part.name;
    }
}

TEST (Repeat, ALoopPlaysItsFirstPassAgain)
{
    // The transport jumps from bar 5 back to bar 1 at 120 BPM: 8 s a pass, twice.
    const SongInput song (48000.0);
    constexpr std::int64_t pass = 8 * 48000;
    for (const auto& part : partsThatDraw())
    {
        const auto settle = (std::int64_t) (part.settleSeconds * 48000.0);
        if (settle > pass - 48000)
            continue; // a grain feedback's tail outlasts the pass
        const auto looped = play (part, song, 48000.0, 0, 2 * pass, 500, 1, pass, 0);
        const auto peak = looped.getMagnitude (0, (int) pass);
        EXPECT_LE (differenceDb (looped, (int) settle, looped, (int) (pass + settle), (int) (pass - settle), peak), -90.0)
            << part.name;
    }
}

namespace
{
juce::MemoryBlock stateWith (const juce::String& attributes)
{
    const auto xml = juce::parseXML ("<VexiloState p0=\"0.25\" " + attributes + "/>");
    return state::wrap (*xml);
}
} // namespace

TEST (Repeat, TheSeedIsTheProjectsAndABadOneMakesWayForAFreshOne)
{
    // The processor holds its sample memory: too large for the stack.
    auto owned = std::make_unique<VexiloProcessor>(), other = std::make_unique<VexiloProcessor>();
    auto &a = *owned, &b = *other;
    EXPECT_NE (a.getSeed(), b.getSeed()); // drawn at random for each instance

    juce::MemoryBlock saved;
    a.getStateInformation (saved);
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (b.getSeed(), a.getSeed()); // a copy, a reopened project, a saved preset

    const struct
    {
        const char* attribute;
        std::optional<std::uint64_t> kept;
    } cases[] = {
        { "seed=\"0\"", 0 },
        { "seed=\"18446744073709551615\"", std::numeric_limits<std::uint64_t>::max() },
        { "seed=\"18446744073709551616\"", {} }, // past 64 bits
        { "seed=\"-1\"", {} },
        { "seed=\"12ab\"", {} },
        { "seed=\"\"", {} },
        { "", {} },
    };
    for (const auto& c : cases)
    {
        auto fresh = std::make_unique<VexiloProcessor>();
        auto& p = *fresh;
        const auto before = p.getSeed();
        const auto blob = stateWith (c.attribute);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (p.getPluginParameter (slot::amount), 0.25f) << c.attribute; // the rest loads
        if (c.kept)
            EXPECT_EQ (p.getSeed(), *c.kept) << c.attribute;
        else
            EXPECT_NE (p.getSeed(), before) << c.attribute; // a fresh one
    }

    // A new seed from the window is one edit, undone and redone.
    const auto first = a.getSeed();
    a.rerollSeed();
    const auto second = a.getSeed();
    EXPECT_NE (second, first);
    ASSERT_TRUE (a.getUndoManager().undo());
    EXPECT_EQ (a.getSeed(), first);
    ASSERT_TRUE (a.getUndoManager().redo());
    EXPECT_EQ (a.getSeed(), second);
}

TEST (Repeat, APassStartsWithoutTheEventBegunWhileTheHostStoodStill)
{
    // A note while the host stands still starts an event; when the transport starts, the
    // event ends with REPEAT on (SMOOTH's fade first), runs on with it off, and an engine
    // button's held event goes on either way.
    for (const float smoothMs : { 0.0f, 5.0f })
        for (const bool repeat : { true, false })
            for (const bool latched : { false, true })
            {
                test::HostTimeline head;
                head.playing = false;
                auto p = std::make_unique<VexiloProcessor>();
                p->setPlayHead (&head);
                p->setPluginParameter (slot::repeat, repeat ? 1.0f : 0.0f);
                p->setPluginParameter (slot::smooth, smoothMs);
                p->setPluginParameter (slot::rate, 0.5f); // 300 ms events
                p->prepareToPlay (48000.0, 512);
                if (latched)
                    p->engineLatched = true;
                p->triggerRequest = true;
                juce::AudioBuffer<float> block (2, 512);
                juce::MidiBuffer midi;
                for (int i = 0; i < 4; ++i)
                {
                    block.clear();
                    p->processBlock (block, midi);
                }
                ASSERT_TRUE (p->getScheduler().eventActive());
                head.playing = true;
                block.clear();
                p->processBlock (block, midi);
                const auto ends = repeat && !latched;
                EXPECT_EQ (p->getScheduler().eventActive(), !ends)
                    << "SMOOTH " << smoothMs << (repeat ? ", REPEAT" : "") << (latched ? ", latched" : "");
                p->setPlayHead (nullptr);
            }
}

TEST (Repeat, APassHearsNothingOfWhatWasPlayedWhileTheHostStoodStill)
{
    // A loud second into the grain delay and the pitch shifter while the host stands still,
    // then silence as the transport starts: with REPEAT nothing of it rings into the pass,
    // from its first sample under CLASSIC, and from 5 ms on under CLEAN, where it fades out.
    struct Case
    {
        bool repeat, clean;
    };
    for (const auto c : { Case{ true, false }, Case{ true, true }, Case{ false, true } })
    {
        test::HostTimeline head;
        head.playing = false;
        auto p = std::make_unique<VexiloProcessor>();
        p->setPlayHead (&head);
        p->setPluginParameter (slot::repeat, c.repeat ? 1.0f : 0.0f);
        p->setPluginParameter (slot::clean, c.clean ? 1.0f : 0.0f);
        p->setPluginParameter (slot::gmix, 0.5f);
        p->setPluginParameter (slot::gfb, 0.9f);
        p->setPluginParameter (slot::pitch, 7.0f);
        p->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random noise (4);
        for (int b = 0; b < 94; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    block.setSample (ch, i, noise.nextFloat() - 0.5f);
            p->processBlock (block, midi);
        }
        head.playing = true;
        float loudest = 0.0f, fading = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            block.clear();
            p->processBlock (block, midi);
            const auto from = b == 0 ? 240 : 0; // 5 ms
            loudest = std::max (loudest, block.getMagnitude (from, 512 - from));
            fading = std::max (fading, b == 0 ? block.getMagnitude (0, from) : 0.0f);
        }
        const auto name = juce::String (c.repeat ? "REPEAT" : "no REPEAT") + (c.clean ? ", CLEAN" : ", CLASSIC");
        if (c.repeat)
        {
            EXPECT_EQ (loudest, 0.0f) << name;
            if (c.clean)
                EXPECT_GT (fading, 0.01f) << name; // faded, not cut
            else
                EXPECT_EQ (fading, 0.0f) << name;
        }
        else
            EXPECT_GT (loudest, 0.01f) << name;
        p->setPlayHead (nullptr);
    }
}

TEST (Repeat, AbsurdTransportsLeaveNoStuckOrSilentEventAndNoNaN)
{
    // Positions negative and past 2^40 samples, jumping every block, a loop of one block, a
    // transport that starts and stops every block, REPEAT switched mid-event, seeds at both
    // ends: then ten seconds of a sane transport, where events still come and go.
    const auto parts = partsThatDraw();
    for (const std::uint64_t seed : { (std::uint64_t) 0, std::numeric_limits<std::uint64_t>::max() })
        for (const auto& part : parts)
        {
            test::HostTimeline head;
            auto p = std::make_unique<VexiloProcessor>();
            p->setPlayHead (&head);
            part.setUp (*p);
            p->setSeed (seed);
            p->setPluginParameter (slot::smooth, 2.0f);
            p->setPluginParameter (slot::rate, 10.0f);
            p->prepareToPlay (48000.0, 256);
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (seed == 0 ? 1 : 2);
            auto finite = true;
            const auto run = [&] (int blocks, auto&& placeBlock)
            {
                for (int b = 0; b < blocks; ++b)
                {
                    placeBlock (b);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 256; ++i)
                            block.setSample (ch, i, random.nextFloat() - 0.5f);
                    p->processBlock (block, midi);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 256; ++i)
                            finite = finite && std::isfinite (block.getSample (ch, i));
                }
            };
            const std::int64_t far = (std::int64_t) 1 << 41;
            run (200, [&] (int b) { head.sample = b % 2 == 0 ? -48000 - b : far + b; });             // back and forth
            run (200, [&] (int) { head.sample = 96000; });                                           // a loop of one block
            run (200, [&] (int b) { head.playing = b % 2 == 0; });                                   // start, stop
            run (200, [&] (int b) { p->setPluginParameter (slot::repeat, (float) ((b / 7) % 2)); }); // REPEAT on, off
            head.playing = true;
            p->setPluginParameter (slot::repeat, 1.0f);
            auto ran = 0, idle = 0;
            run (1875,
                 [&] (int b)
                 {
                     head.sample = 480000 + 256 * b;
                     (p->getScheduler().eventActive() ? ran : idle)++;
                 });
            EXPECT_TRUE (finite) << part.name << ", seed " << seed;
            EXPECT_GT (block.getMagnitude (0, 256), 0.0f) << part.name << ", seed " << seed;
            if (part.startsEvents)
            {
                EXPECT_GT (ran, 0) << part.name << ", seed " << seed;
                EXPECT_GT (idle, 0) << part.name << ", seed " << seed;
            }
            p->setPlayHead (nullptr);
        }
}

namespace
{
/** A 220 Hz sine at -6 dBFS, starting at `phase`, through a processor with the grain delay
    and the filter on and REPEAT; the host stands still for 1 s, then plays from bar 1 for
    `playing` s, from a block edge. With `silentBefore`, the sine starts with the transport.
    The left output, from 2048 samples before the transport's start. */
std::vector<float> passUnderASine (double phase, int block, bool clean, bool repeat, bool silentBefore, double playing)
{
    constexpr double rate = 48000.0;
    test::HostTimeline head;
    head.playing = false;
    auto p = std::make_unique<VexiloProcessor>();
    p->setPlayHead (&head);
    p->setPluginParameter (slot::repeat, repeat ? 1.0f : 0.0f);
    p->setPluginParameter (slot::clean, clean ? 1.0f : 0.0f);
    p->setPluginParameter (slot::gmix, 0.5f);
    p->setPluginParameter (slot::filterOn, 1.0f);
    p->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto stood = (int) (rate / block) * block;
    const auto total = stood + ((int) (playing * rate) + block - 1) / block * block;
    std::vector<float> out;
    for (int start = 0; start + block <= total; start += block)
    {
        head.playing = start >= stood;
        head.sample = std::max (start - stood, 0);
        for (int i = 0; i < block; ++i)
        {
            const auto n = start + i;
            const auto x =
                silentBefore && n < stood ? 0.0 : 0.5 * std::sin (phase + 2.0 * 3.14159265358979323846 * 220.0 * n / rate);
            buffer.setSample (0, i, (float) x);
            buffer.setSample (1, i, (float) x);
        }
        p->processBlock (buffer, midi);
        for (int i = std::max (stood - 2048 - start, 0); i < block; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    p->setPlayHead (nullptr);
    return out;
}
} // namespace

TEST (Repeat, APassStartingUnderLiveInputFadesWhatItForgetsWithoutAStep)
{
    // At 20 phases of the sine and on blocks of 64 and 2048: under CLEAN the largest step from
    // just before the pass to 1.5 s into it is at most 1.5 times the sine's own (CLASSIC's
    // cut, and REPEAT off, are printed beside it).
    const auto sineStep = 0.5 * 2.0 * 3.14159265358979323846 * 220.0 / 48000.0;
    const auto largestStep = [] (const std::vector<float>& x)
    {
        auto largest = 0.0;
        for (size_t n = 1; n < x.size(); ++n)
            largest = std::max (largest, (double) std::abs (x[n] - x[n - 1]));
        return largest;
    };
    for (const int block : { 64, 2048 })
    {
        double worst[3] = {};
        for (int k = 0; k < 20; ++k)
        {
            const auto phase = 2.0 * 3.14159265358979323846 * k / 20.0;
            const auto clean = largestStep (passUnderASine (phase, block, true, true, false, 1.5)) / sineStep;
            EXPECT_LE (clean, 1.5) << "phase " << k << "/20, blocks of " << block;
            worst[0] = std::max (worst[0], clean);
            if (k % 5 == 0)
            {
                worst[1] = std::max (worst[1], largestStep (passUnderASine (phase, block, false, true, false, 1.5)) / sineStep);
                worst[2] = std::max (worst[2], largestStep (passUnderASine (phase, block, true, false, false, 1.5)) / sineStep);
            }
        }
        std::printf ("blocks of %d: largest step at a pass start %.2f times the sine's under CLEAN, %.2f under CLASSIC, "
                     "%.2f without REPEAT\n",
                     block, worst[0], worst[1], worst[2]);
    }
}

TEST (Repeat, APassFromSilenceKeepsItsOnset)
{
    // The sine starting with the transport: the first 10 ms the same samples with REPEAT as
    // without, under CLEAN (what it fades is silence) as under CLASSIC.
    for (const bool clean : { true, false })
    {
        const auto with = passUnderASine (0.3, 64, clean, true, true, 0.05);
        const auto without = passUnderASine (0.3, 64, clean, false, true, 0.05);
        ASSERT_GE (with.size(), 2048u + 480u);
        EXPECT_GT (*std::max_element (with.begin() + 2048, with.begin() + 2048 + 480), 0.1f);
        EXPECT_TRUE (std::equal (with.begin(), with.begin() + 2048 + 480, without.begin())) << (clean ? "CLEAN" : "CLASSIC");
    }
}
