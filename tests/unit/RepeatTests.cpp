// REPEAT: every draw of the audio path keyed to where it happens and to the instance's seed,
// so that a part plays the same glitches on every pass, at any block size and from any start.
#include "ChanceCells.h"
#include "DemoLoop.h"
#include "FactoryPresets.h"
#include "GlitchScheduler.h"
#include "KeyedDraws.h"
#include "StateFormat.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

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
