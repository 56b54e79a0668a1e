#include "HostClock.h"

#include <algorithm>
#include <cmath>

namespace korrin
{
namespace
{
// Positions beyond these are no position: far past any session, and where a double's
// quarter notes or samples would stop counting single samples.
constexpr double maxPpq = 1099511627776.0;           // 2^40 quarter notes
constexpr std::int64_t maxSample = 1125899906842624; // 2^50 samples
} // namespace

void HostClock::prepare (double sampleRate) noexcept
{
    const auto keptTempo = bpm;
    *this = HostClock{};
    bpm = keptTempo;
    if (sampleRate > 0.0 && std::isfinite (sampleRate))
        rate = sampleRate;
}

HostTime HostClock::advance (const std::optional<HostReport>& report, int numSamples) noexcept
{
    if (playing && known)
        elapsed += lastBlock;
    // A playing host that repeats the last block's report word for word has said nothing new.
    const auto repeated = report && lastReport && *report == *lastReport && report->playing;
    if (report && !repeated)
        take (*report);
    lastReport = report;
    lastBlock = std::max (numSamples, 0);

    HostTime time;
    time.playing = playing;
    time.bpm = bpm;
    if (playing && known)
    {
        time.ppq = position();
        time.sample = anchorKey + elapsed;
    }
    return time;
}

void HostClock::take (const HostReport& report) noexcept
{
    auto tempoChanged = false;
    if (report.bpm)
    {
        const auto sane = *report.bpm >= minBpm && *report.bpm <= maxBpm; // false for NaN
        tempoChanged = bpm != *report.bpm;
        bpm = sane ? std::optional<double> (*report.bpm) : std::nullopt;
    }
    const auto wasPlaying = playing;
    playing = report.playing;

    const auto ppqKnown = report.ppq && std::abs (*report.ppq) < maxPpq; // false for NaN
    if (!playing || !bpm || !ppqKnown)
    {
        known = false; // stopped, or no sound time: free timing until the host says more
        return;
    }
    std::optional<std::int64_t> sample;
    if (report.sample && *report.sample > -maxSample && *report.sample < maxSample)
        sample = report.sample;

    const auto samplesFollow = !sample || !anchorSample || *sample == *anchorSample + elapsed;
    const auto steady = known && wasPlaying && !tempoChanged && samplesFollow;
    if (!(steady && narrow (*report.ppq)))
        align (*report.ppq, sample);
    else if (sample && !anchorSample)
        anchorSample = *sample - elapsed;
}

bool HostClock::narrow (double reportedPpq) noexcept
{
    // Where this report puts the anchor, give or take the host's rounding; every report
    // since the alignment must agree, or the host's timeline is not the one counted.
    const auto offset = reportedPpq - position();
    const auto lo = std::max (low, offset - tolerancePpq);
    const auto hi = std::min (high, offset + tolerancePpq);
    if (!(lo <= hi))
        return false;
    low = lo;
    high = hi;
    if (low > 0.0 || high < 0.0)
    {
        // The count has left what the reports allow: move it to the middle of it.
        const auto middle = 0.5 * (low + high);
        anchorPpq += middle;
        low -= middle;
        high -= middle;
    }
    return true;
}

void HostClock::align (double ppq, std::optional<std::int64_t> sample) noexcept
{
    known = true;
    anchorPpq = ppq;
    anchorSample = sample;
    const auto fromPosition = ppq * 60.0 / *bpm * rate; // within 2^40 quarter notes, but at 1 BPM past int64's range
    anchorKey = sample ? *sample : (std::abs (fromPosition) < 4.0e18 ? (std::int64_t) std::llround (fromPosition) : 0);
    elapsed = 0;
    low = -tolerancePpq;
    high = tolerancePpq;
}

double HostClock::position() const noexcept
{
    return anchorPpq + (double) elapsed * ppqPerSample();
}

} // namespace korrin
