#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korrin
{

/** The last input pairs, written every sample whether or not an event runs: 65536 of them
    up to 48 kHz, and as many seconds' worth above. */
struct HistoryRing
{
    HistoryRing() { allocate (48000.0); }

    /** Sizes the ring for a rate (allocates; the contents are kept while the size is). */
    void allocate (double sampleRate);

    void write (float left, float right) noexcept
    {
        const auto at = (std::size_t) (written & mask);
        samplesL[at] = left;
        samplesR[at] = right;
        ++written;
    }

    /** write() for each pair of a block. */
    void writeBlock (const float* left, const float* right, int count) noexcept
    {
        auto* l = samplesL.data();
        auto* r = samplesR.data();
        auto at = writePosition();
        for (int i = 0; i < count; ++i)
        {
            l[at] = left[i];
            r[at] = right[i];
            at = (at + 1) & mask;
        }
        written += count > 0 ? count : 0;
    }

    /** Copies `count` pairs, oldest first, to the start of the destinations: the most recent
        ones but the last `skip`. */
    void copyLast (int count, float* destL, float* destR, int skip = 0) const noexcept;

    /** The pair `back` samples before the most recent one (0: the most recent). */
    float leftAt (int back) const noexcept { return samplesL[(std::size_t) ((written - 1 - back) & mask)]; }
    float rightAt (int back) const noexcept { return samplesR[(std::size_t) ((written - 1 - back) & mask)]; }

    /** Every pair silent; where the next goes and the count stay. */
    void silence() noexcept
    {
        std::fill (samplesL.begin(), samplesL.end(), 0.0f);
        std::fill (samplesR.begin(), samplesR.end(), 0.0f);
    }

    /** Back to the ring's start (preparation); the contents stay until overwritten. */
    void rewind() noexcept { written = 0; }
    /** Where the next pair goes. */
    int writePosition() const noexcept { return (int) (written & mask); }
    /** Pairs written since the last rewind: the count that places a sample on the timeline. */
    std::int64_t samplesWritten() const noexcept { return written; }

private:
    std::vector<float> samplesL, samplesR;
    int size = 0, mask = 0;
    std::int64_t written = 0; // since the last rewind; where the next pair goes is this masked
};

} // namespace korrin
