#pragma once

#include <algorithm>

namespace korrin
{

/** Where a stage's CLEAN reads stand against its CLASSIC ones: 0 CLASSIC, 1 CLEAN, and in
    between for 5 ms after CLEAN is switched, while the stage plays both ways and crossfades
    them. A switch back during a crossfade turns it round from where it is. Plain value. */
class ReadsCrossfade
{
public:
    static constexpr double seconds = 0.005;

    /** Which way's reads must start afresh because they come in from silence. */
    enum class Start
    {
        none,
        clean,
        classic
    };

    /** The next aim() settles where it aims. */
    void prepare (double sampleRate) noexcept
    {
        step = 1.0f / (float) std::max (1.0, seconds * sampleRate);
        aimed = false;
    }

    /** Settled on one way, as a stage heard afresh is. */
    void settle (bool clean) noexcept
    {
        target = clean;
        share = clean ? 1.0f : 0.0f;
        aimed = true;
    }

    Start aim (bool clean) noexcept
    {
        if (!aimed)
        {
            settle (clean);
            return Start::none;
        }
        const auto from = share;
        target = clean;
        if (clean && from <= 0.0f)
            return Start::clean;
        if (!clean && from >= 1.0f)
            return Start::classic;
        return Start::none;
    }

    bool settled() const noexcept { return share == (target ? 1.0f : 0.0f); }
    bool clean() const noexcept { return target; }

    /** Each sample's share of CLEAN over the next `numSamples`, moving toward the aim. */
    void next (float* shares, int numSamples) noexcept
    {
        const auto delta = target ? step : -step;
        for (int n = 0; n < numSamples; ++n)
        {
            share = std::clamp (share + delta, 0.0f, 1.0f);
            shares[n] = share;
        }
    }

private:
    float share = 0.0f, step = 1.0f / 240.0f;
    bool target = false, aimed = false;
};

} // namespace korrin
