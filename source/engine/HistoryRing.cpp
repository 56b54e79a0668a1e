/*
 * Sizes the input history to a power of two, so that masking alone wraps a position, and copies
 * its newest stretch out in time order.
 */
#include "HistoryRing.h"

#include "TimeScale.h"

#include <algorithm>
#include <cstring>

namespace korrin
{

void HistoryRing::allocate (double sampleRate)
{
    const auto newSize = powerOfTwoAtLeast (scaledLength (65536, timeScaleFor (sampleRate)));
    if (newSize == size)
        return;
    size = newSize;
    mask = size - 1;
    samplesL.assign ((size_t) size, 0.0f);
    samplesR.assign ((size_t) size, 0.0f);
    written = 0;
}

void HistoryRing::copyLast (int count, float* destL, float* destR, int skip) const noexcept
{
    // With size 65536, 10 pairs written, count 20 and no skip, start is 65526: ten pairs come from
    // the ring's end, then ten from its beginning.
    const auto start = (writePosition() - count - skip) & mask;
    const auto first = std::min (count, size - start);
    std::memcpy (destL, samplesL.data() + start, sizeof (float) * (size_t) first);
    std::memcpy (destR, samplesR.data() + start, sizeof (float) * (size_t) first);
    std::memcpy (destL + first, samplesL.data(), sizeof (float) * (size_t) (count - first));
    std::memcpy (destR + first, samplesR.data(), sizeof (float) * (size_t) (count - first));
}

} // namespace korrin
