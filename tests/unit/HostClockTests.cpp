// The host clock: one steady timeline from what hosts report, however they report it.
#include "HostClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace korrin;

namespace
{
/** How a host tells its time. */
enum class Style
{
    everyBlock,   // a full, exact position every block (JUCE's hosting, the renderer)
    roundedTicks, // every block, the musical position rounded to 1/1920 quarter note
    onChanges,    // only when the transport or the tempo changes (LV2 hosts)
    stale         // on changes, and the last report repeated on the blocks between
};

/** A host's tempo map (constant tempo from each change on) and its transport. */
struct TempoMapHost
{
    struct Segment
    {
        std::int64_t start;
        double bpm;
    };
    TempoMapHost (std::vector<Segment> map, Style how, double sampleRate = 48000.0)
        : rate (sampleRate), segments (std::move (map)), style (how)
    {
    }
    double rate;
    std::vector<Segment> segments;
    Style style;

    double bpmAt (std::int64_t s) const
    {
        auto bpm = segments.front().bpm;
        for (const auto& seg : segments)
            if (seg.start <= s)
                bpm = seg.bpm;
        return bpm;
    }
    /** The exact quarter note of sample `s`. */
    double ppqAt (std::int64_t s) const
    {
        double ppq = 0.0;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const auto end = i + 1 < segments.size() ? segments[i + 1].start : std::numeric_limits<std::int64_t>::max();
            const auto upTo = std::min (s, end);
            if (upTo <= segments[i].start)
                break;
            ppq += (double) (upTo - segments[i].start) * segments[i].bpm / (60.0 * rate);
        }
        return ppq;
    }

    /** The report of the block starting at `s`, given the last block's start. */
    std::optional<HostReport> report (std::int64_t s, std::optional<std::int64_t> last)
    {
        HostReport r;
        r.playing = true;
        r.bpm = bpmAt (s);
        r.sample = s;
        r.ppq = style == Style::roundedTicks ? std::round (ppqAt (s) * 1920.0) / 1920.0 : ppqAt (s);
        const auto changed = !last || bpmAt (*last) != bpmAt (s);
        if (changed)
            lastChange = r;
        if (style == Style::onChanges && !changed)
            return std::nullopt;
        if (style == Style::stale && !changed)
            return lastChange;
        return r;
    }
    HostReport lastChange;
};

/** Plays the host from `from` for `seconds` in blocks of `block` (0: random sizes 1 to 4096),
    and gives the largest distance, in samples, between the clock's position and the host's
    on the blocks that start at or after `checkFrom`. */
double largestError (TempoMapHost host, std::int64_t from, double seconds, int block, std::int64_t checkFrom = 0)
{
    HostClock clock;
    clock.prepare (host.rate);
    std::mt19937 random (7);
    double worst = 0.0;
    std::optional<std::int64_t> last;
    for (auto s = from; s < from + (std::int64_t) (seconds * host.rate);)
    {
        const auto n = block > 0 ? block : (int) (random() % 4096) + 1;
        const auto time = clock.advance (host.report (s, last), n);
        EXPECT_TRUE (time.playing && time.ppq && time.bpm);
        if (!time.ppq)
            return 1e9;
        if (s >= checkFrom)
            worst = std::max (worst, std::abs (*time.ppq - host.ppqAt (s)) * 60.0 * host.rate / host.bpmAt (s));
        last = s;
        s += n;
    }
    return worst;
}
} // namespace

TEST (HostClock, FollowsEveryWayOfReportingToTheSample)
{
    for (const auto style : { Style::everyBlock, Style::roundedTicks, Style::onChanges, Style::stale })
        for (const double rate : { 44100.0, 48000.0, 192000.0 })
            for (const double bpm : { 40.0, 100.0, 120.0, 174.0, 300.0 })
                for (const int block : { 1, 64, 500, 4096, 0 })
                {
                    const TempoMapHost host ({ { 0, bpm } }, style, rate);
                    const auto seconds = block == 1 ? 0.5 : 30.0;
                    EXPECT_LT (largestError (host, 0, seconds, block), 0.01)
                        << (int) style << ", " << rate << " Hz, " << bpm << " BPM, blocks of " << block;
                }
}

TEST (HostClock, ARoundedPositionSettlesOnTheSampleAfterAStartOrATempoChange)
{
    // A start between ticks: the reports agree with many timelines at first; within two
    // seconds, only with timelines less than a sample from the host's own (how close they
    // come depends on how the block lengths fall across the ticks).
    for (const double bpm : { 100.0, 120.0 })
        for (const int block : { 256, 1024, 0 })
        {
            const TempoMapHost host ({ { 0, bpm } }, Style::roundedTicks);
            const std::int64_t from = 12345;
            EXPECT_LT (largestError (host, from, 0.5, block), 0.5 * 60.0 * 48000.0 / bpm / 1920.0 + 0.01);
            EXPECT_LT (largestError (host, from, 10.0, block, from + 96000), 1.0) << bpm << " BPM, blocks of " << block;
        }

    // A tempo change halfway: exact at once where the host says so (LV2), within a sample
    // two seconds on where it rounds.
    for (const auto style : { Style::everyBlock, Style::onChanges, Style::stale, Style::roundedTicks })
        for (const int block : { 512, 1024, 0 })
        {
            const TempoMapHost host ({ { 0, 120.0 }, { 480000, 100.0 } }, style);
            const auto rounded = style == Style::roundedTicks;
            EXPECT_LT (largestError (host, 0, 20.0, block, rounded ? 480000 + 96000 : 480000 + 4096), rounded ? 1.0 : 0.01)
                << (int) style << ", blocks of " << block;
        }
}

TEST (HostClock, AlignsAfreshOnJumpsStopsAndLoops)
{
    HostClock clock;
    clock.prepare (48000.0);
    const auto report = [] (std::int64_t sample, double ppq, bool playing = true) {
        return std::optional<HostReport> (HostReport{ playing, 120.0, ppq, sample });
    };
    const std::optional<HostReport> quiet;
    const auto ppqOf = [&] (const std::optional<HostReport>& r, int n = 512) { return clock.advance (r, n).ppq; };

    EXPECT_DOUBLE_EQ (*ppqOf (report (96000, 4.0)), 4.0);
    EXPECT_DOUBLE_EQ (*ppqOf (quiet), 4.0 + 512.0 / 24000.0);
    // A loop: back to where the transport started, after blocks without a word.
    EXPECT_DOUBLE_EQ (*ppqOf (report (96000, 4.0)), 4.0);
    EXPECT_DOUBLE_EQ (*ppqOf (report (96512, 4.0 + 512.0 / 24000.0)), 4.0 + 512.0 / 24000.0);
    // Backwards, by an hour, and a sample jump whose musical position would still fit.
    EXPECT_DOUBLE_EQ (*ppqOf (report (0, 0.0)), 0.0);
    EXPECT_DOUBLE_EQ (*ppqOf (report (172800000, 7200.0)), 7200.0);
    EXPECT_DOUBLE_EQ (*ppqOf (report (172800600, 7200.0 + 512.0 / 24000.0)), 7200.0 + 512.0 / 24000.0);
    // A stop, quiet blocks, and a start.
    EXPECT_FALSE (ppqOf (report (172801112, 7200.1, false)));
    EXPECT_FALSE (ppqOf (quiet));
    EXPECT_DOUBLE_EQ (*ppqOf (report (48000, 2.0)), 2.0);
    // A tempo change: the new tempo counts from its report.
    EXPECT_DOUBLE_EQ (*clock.advance (HostReport{ true, 60.0, 2.5, 48512 }, 512).ppq, 2.5);
    EXPECT_DOUBLE_EQ (*ppqOf (quiet), 2.5 + 512.0 / 48000.0);
    EXPECT_DOUBLE_EQ (*clock.tempo(), 60.0);
}

TEST (HostClock, AbsurdReportsAreNoTime)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const struct
    {
        HostReport report;
        bool tempo, position;
    } cases[] = {
        { { true, 120.0, 8.0, 192000 }, true, true },
        { { true, 999.0, 8.0, 192000 }, true, true },
        { { true, 1.0, 8.0, 192000 }, true, true },
        { { true, 0.0, 8.0, 192000 }, false, false },
        { { true, 1e-3, 8.0, 192000 }, false, false },
        { { true, 1000.5, 8.0, 192000 }, false, false },
        { { true, 1e9, 8.0, 192000 }, false, false },
        { { true, -120.0, 8.0, 192000 }, false, false },
        { { true, nan, 8.0, 192000 }, false, false },
        { { true, inf, 8.0, 192000 }, false, false },
        { { true, 120.0, nan, 192000 }, true, false },
        { { true, 120.0, inf, 192000 }, true, false },
        { { true, 120.0, 1e300, 192000 }, true, false },
        { { true, 120.0, std::nullopt, 192000 }, true, false },
        { { true, 120.0, 8.0, std::numeric_limits<std::int64_t>::min() }, true, true }, // the sample is ignored
        { { false, 120.0, 8.0, 192000 }, true, false },
    };
    for (const auto& c : cases)
    {
        HostClock clock;
        clock.prepare (48000.0);
        for (int block = 0; block < 3; ++block) // the report, then two quiet blocks
        {
            const auto time = clock.advance (block == 0 ? std::optional<HostReport> (c.report) : std::nullopt, 512);
            EXPECT_EQ (time.bpm.has_value(), c.tempo) << *c.report.bpm << " " << c.report.ppq.value_or (-1);
            EXPECT_EQ (time.ppq.has_value(), c.position) << *c.report.bpm << " " << c.report.ppq.value_or (-1);
            if (time.ppq)
            {
                EXPECT_DOUBLE_EQ (*time.ppq, 8.0 + block * 512.0 * *time.bpm / (60.0 * 48000.0));
            }
        }
    }

    // A tempo without a position is kept for tempo sync until an absurd one replaces it.
    HostClock clock;
    clock.prepare (48000.0);
    clock.advance (HostReport{ false, 90.0, std::nullopt, std::nullopt }, 64);
    clock.advance (HostReport{ false, std::nullopt, std::nullopt, std::nullopt }, 64);
    clock.prepare (96000.0);
    EXPECT_EQ (clock.tempo(), 90.0);
    clock.advance (HostReport{ false, 1e9, std::nullopt, std::nullopt }, 64);
    EXPECT_FALSE (clock.tempo());
}
