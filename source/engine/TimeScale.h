#pragma once

#include <algorithm>
#include <cmath>

namespace korrin
{

/** How many samples at this rate stand for one at 48 kHz, for the lengths the engines keep
    in samples: 1 up to 48 kHz, where they were set by ear (every sample there stays as it
    was), and above it the factor that keeps each of them the same time in seconds. */
inline double timeScaleFor (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) ? std::max (1.0, sampleRate / 48000.0) : 1.0;
}

/** `samples` at 48 kHz as a length at a rate of this scale, rounded. */
inline int scaledLength (int samples, double timeScale) noexcept
{
    return (int) std::lround ((double) samples * timeScale);
}

/** The smallest power of two at least `n`. */
inline int powerOfTwoAtLeast (int n) noexcept
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

} // namespace korrin
