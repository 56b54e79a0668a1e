#pragma once

#include "SCurve.h"

#include <cstdint>

namespace korrin
{

/** One glitch event's lifecycle: whether it runs and what holds it, its engine (a key's
    own, or the block's), how long it has left, and how much of its engine is heard (with
    SMOOTH, it fades in and out). It changes only through its own start, finish and landFade, and
    by the sample-by-sample rules below. Plain value; idle by default. */
class GlitchEvent
{
public:
    enum class Phase : std::uint8_t
    {
        idle,
        timed,    // runs out after its length
        keyHeld,  // until its key comes up
        frozen,   // for as long as freeze is on
        latched,  // for as long as an engine button is lit, renewed every period
        releasing // fading out, then idle
    };

    /** What one sample's count did. */
    enum class Count : std::uint8_t
    {
        goesOn,
        renewed, // a latched period began: a latched STRETCHER plays its recording again
        ended
    };

    Phase phase() const noexcept { return current; }
    bool isRunning() const noexcept { return current != Phase::idle; }
    bool isHold() const noexcept { return current == Phase::frozen || current == Phase::latched; }

    /** The engine that runs: a key's own, else the block's. */
    int engine (int blockEngine) const noexcept { return key >= 0 ? key : blockEngine; }
    /** The key's engine while a key's event runs (fading out included), else -1. */
    int keyEngine() const noexcept { return key; }

    /** Samples left: of a timed event, or of a latched one's period. */
    float samplesLeft() const noexcept { return left; }
    void setLength (float samples) noexcept { left = samples; }

    /** An event that runs out after `length` samples; with a fade length (SMOOTH) the
        engine's output fades in from what is heard now. */
    void startTimed (float length, int fade) noexcept { begin (Phase::timed, -1, length, fade); }
    /** An event of `engine` that runs until its key comes up (`length` is kept for show). */
    void startKey (int engine, float length, int fade) noexcept { begin (Phase::keyHeld, engine, length, fade); }
    /** An event held by freeze, with no length. */
    void startFrozen (int fade) noexcept { begin (Phase::frozen, -1, 0.0f, fade); }

    /** Ends the event, or with a fade length fades it out first; true when it ended now. */
    bool finish (int fade) noexcept
    {
        if (fade == 0)
        {
            end();
            return true;
        }
        if (current != Phase::releasing)
            gain.start (gain.value(), 0.0f, fade);
        current = Phase::releasing;
        return false;
    }

    /** A held event's hold, before each sample: freeze keeps it frozen, the latch alone keeps
        it latched (a fresh period when freeze lets go), neither finishes it. True when it
        ended now. */
    bool hold (bool freeze, bool latched, float period, int fade) noexcept
    {
        if (freeze)
            current = Phase::frozen;
        else if (!latched)
            return finish (fade);
        else if (current == Phase::frozen)
            toLatched (period);
        return false;
    }

    /** One sample of a timed or latched event's count. When it runs out, freeze holds it,
        else the latch renews it for `period` samples, else it finishes. */
    Count count (bool freeze, bool latched, float period, int fade) noexcept
    {
        if (current != Phase::timed && current != Phase::latched)
            return Count::goesOn;
        left -= 1.0f;
        if (left > 0.0f)
            return Count::goesOn;
        if (freeze)
        {
            current = Phase::frozen;
            return Count::goesOn;
        }
        if (latched)
        {
            toLatched (period);
            return Count::renewed;
        }
        return finish (fade) ? Count::ended : Count::goesOn;
    }

    /** Counts `n` samples at once under freeze (no fade in flight): a timed event that runs
        out becomes frozen. */
    void countFrozen (int n) noexcept
    {
        if (current == Phase::latched)
            current = Phase::frozen;
        if (current != Phase::timed)
            return;
        left -= (float) n; // exact: lengths are below 2^24 and n is whole
        if (!(left > 0.0f))
            current = Phase::frozen;
    }

    /** The share of the engine's output heard at the next sample; a fade out that ends here
        ends the event (`ended` is set). */
    float nextGain (bool& ended) noexcept
    {
        const auto g = gain.next();
        ended = current == Phase::releasing && !gain.isActive();
        if (ended)
            end();
        return g;
    }

    /** Whether the engine's share is still moving. */
    bool isFading() const noexcept { return gain.isActive() || current == Phase::releasing; }

    /** Lands the fade where it was heading, now (SMOOTH off, or preparation); true when that
        ended the event. */
    bool landFade() noexcept
    {
        gain = {};
        if (current != Phase::releasing)
            return false;
        end();
        return true;
    }

    void end() noexcept
    {
        current = Phase::idle;
        key = -1;
    }

private:
    void begin (Phase phase, int engine, float length, int fade) noexcept
    {
        if (fade > 0)
            gain.start (isRunning() ? gain.value() : 0.0f, 1.0f, fade);
        current = phase;
        key = engine;
        left = length;
    }

    void toLatched (float period) noexcept
    {
        current = Phase::latched;
        left = period;
    }

    Phase current = Phase::idle;
    int key = -1;
    float left = 0.0f;
    SFade gain;
};

} // namespace korrin
