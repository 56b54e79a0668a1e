#pragma once

#include <algorithm>
#include <cmath>

namespace korrin
{

/** The share of what the chain remembered of the stopped time, over the first 5 ms of a pass
    that starts with REPEAT under CLEAN: 1 at the pass's first sample, down in a straight line
    to 0 after 5 ms, so that the old state fades out instead of stopping at once. Plain value. */
class PassFade
{
public:
    static constexpr double seconds = 0.005;

    void prepare (double sampleRate) noexcept
    {
        length = std::max (1, (int) std::lround (seconds * sampleRate));
        left = 0;
    }

    void start() noexcept { left = length; }
    bool active() const noexcept { return left > 0; }
    int samples() const noexcept { return length; }

    /** The old state's share at each of the next `numSamples` (0 once the fade is over). */
    void next (float* shares, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            shares[n] = (float) left / (float) length;
            left -= left > 0 ? 1 : 0;
        }
    }

    /** y moved toward `old` by each sample's share. */
    static void mix (float* y, const float* old, const float* shares, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            y[n] += shares[n] * (old[n] - y[n]);
    }

    /** mix() of both channels. */
    static void mixPair (float* yL, float* yR, const float* oldL, const float* oldR, const float* shares, int numSamples) noexcept
    {
        mix (yL, oldL, shares, numSamples);
        mix (yR, oldR, shares, numSamples);
    }

private:
    int length = 240, left = 0;
};

} // namespace korrin
