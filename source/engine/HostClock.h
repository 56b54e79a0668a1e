#pragma once

#include "HostTime.h"

#include <cstdint>
#include <optional>

namespace korrin
{

/** What a host said about its transport at a block's start. Any part may be missing. */
struct HostReport
{
    bool playing = false;
    std::optional<double> bpm;
    std::optional<double> ppq;          // quarter notes
    std::optional<std::int64_t> sample; // the host's timeline, in samples
    bool operator== (const HostReport& o) const noexcept
    {
        return playing == o.playing && bpm == o.bpm && ppq == o.ppq && sample == o.sample;
    }
};

/** The host's time for the whole plug-in, block by block: one steady timeline made from
    whatever the host reports.
    - A host may say nothing in a block (an LV2 host reports its position only when the
      transport or the tempo changes), or repeat the last block's report word for word: the
      clock then moves its position on by the last block's length.
    - A host may round its musical position (to a tick of 1/1920 quarter note, say) while its
      sample position is exact. While the reports agree with a steady timeline to within
      `tolerancePpq`, the clock keeps its own exact count from the last alignment and only
      narrows it to what all those reports allow; so a transport that started on a line
      stays on the sample.
    - A jump of the sample position, a musical position the steady timeline cannot explain,
      a stop or a tempo change aligns it afresh on the report.
    - A tempo outside [minBpm, maxBpm] is no time at all: no tempo, no position (free
      timing). A position that is not finite or is beyond 2^40 quarter notes is no position;
      a sample position beyond 2^50 is ignored.
    Plain value: no allocation, no locks. */
class HostClock
{
public:
    static constexpr double minBpm = 1.0, maxBpm = 1000.0;
    /** How far a host's musical position may stray from its exact timeline: half a tick of
        1/1920 quarter note, as a host that rounds to its ticks does. It must be no wider
        than the host's rounding for the reports to pin the timeline down; a coarser host
        aligns the clock afresh where it strays further, which is no worse than its word. */
    static constexpr double tolerancePpq = 1.0 / 3840.0 + 1e-9;

    /** Sets the rate and forgets where the host was (the next report aligns the clock); the
        tempo is kept for tempo sync, as for a host that reports none. */
    void prepare (double sampleRate) noexcept;

    /** Reads the host's report for a block of `numSamples` (none when it said nothing) and
        gives the block's time. Call once per block, in order. The block's sample on the song
        is the host's sample position where it gives one, else its musical position at the
        tempo, counted on exactly from the last alignment. */
    HostTime advance (const std::optional<HostReport>& report, int numSamples) noexcept;

    /** The tempo tempo sync follows: the last sane one reported, kept while the host reports
        none; none after an absurd one. */
    std::optional<double> tempo() const noexcept { return bpm; }

private:
    void take (const HostReport& report) noexcept;
    void align (double ppq, std::optional<std::int64_t> sample) noexcept;
    bool narrow (double reportedPpq) noexcept;
    double position() const noexcept;
    double ppqPerSample() const noexcept { return *bpm / (60.0 * rate); }

    double rate = 48000.0;
    std::optional<double> bpm;
    bool playing = false, known = false;
    std::optional<HostReport> lastReport;

    // The timeline since the last alignment: its position then, the samples counted since,
    // and the bounds (relative to anchorPpq) of where every report since puts it.
    double anchorPpq = 0.0;
    std::optional<std::int64_t> anchorSample;
    std::int64_t anchorKey = 0; // the song's sample at the alignment: the host's, or from its position
    std::int64_t elapsed = 0;
    double low = 0.0, high = 0.0;
    int lastBlock = 0;
};

} // namespace korrin
