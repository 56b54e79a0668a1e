#pragma once

#include "HistoryRing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include "KeyedDraws.h"
#include "RandomStream.h"

namespace korrin
{

/** What every glitch engine is told once per block. */
struct EngineSetup
{
    float sampleRate = 48000.0f;
    float amount = 0.0f;
    float rate = 1.0f;
    int fadeLength = 0;       // SMOOTH's edges, in samples; 0 for hard edges
    double gridSpacing = 0.0; // samples between the host's grid lines; 0 when it runs free
    double timeScale = 1.0;   // the rate over 48 kHz, at least 1: lengths kept in seconds
    bool mayRun = true;       // false when the engine cannot run this block (costly setup may wait)
    bool clean = false;       // CLEAN: band-limited reads, loops crossfaded at their wraps
};

/** A value swept through points in time: each takes effect at its time, the value moves in
    a straight line from one to the next and holds after the last. Asked at times that only
    move on, it knows the next point without a search. */
struct Sweep
{
    struct Point
    {
        int at = 0; // samples from the start
        float value = 1.0f;
    };
    static constexpr int maxPoints = 32;

    std::array<Point, maxPoints> points{};
    int count = 1;

    /** Where time t lies: between the point in force and the next (the same point twice,
        at fraction 0, after the last). */
    struct Span
    {
        float from = 1.0f, to = 1.0f, fraction = 0.0f;
    };

    /** Where time t lies (t never less than at the call before). */
    Span spanAt (int t) noexcept
    {
        while (next < count && points[(std::size_t) next].at <= t)
            ++next;
        const auto& from = points[(std::size_t) next - 1];
        if (next >= count)
            return { from.value, from.value, 0.0f };
        const auto& to = points[(std::size_t) next];
        return { from.value, to.value, (float) (t - from.at) / (float) std::max (1, to.at - from.at) };
    }

    /** The value at time t (t never less than at the call before). */
    float at (int t) noexcept
    {
        while (next < count && points[(std::size_t) next].at <= t)
            ++next;
        const auto& from = points[(std::size_t) next - 1];
        if (next >= count)
            return from.value;
        const auto& to = points[(std::size_t) next];
        return from.value + (to.value - from.value) * (float) (t - from.at) / (float) std::max (1, to.at - from.at);
    }

    /** The time of the last point: the value holds after it. */
    int lastPoint() const noexcept { return points[(std::size_t) count - 1].at; }

private:
    int next = 1; // the first point after the one in force
};

/** A pattern's hit as the engines that play its steps take it: the length of its first step
    and of the whole hit, and its repeat (slices or gate cycles a step), swept through the
    points its steps give. */
struct HitShape
{
    int stepSamples = 0;
    int hitSamples = 0;
    Sweep repeat;

    /** The slice or gate cycle that starts at time t: the step divided by the repeat there,
        at least one sample. */
    int sliceAt (int t) noexcept { return std::max (1, (int) ((double) stepSamples / std::max (1.0f, repeat.at (t)))); }
};

/** What an engine may read and draw from while it runs. */
struct EngineContext
{
    const HistoryRing& history; // every input so far, this sample's included
    bool freeze = false;
    bool reverse = false;
    RandomStream& random;              // the running generator
    const KeyedDraws* keyed = nullptr; // with REPEAT: draws keyed to where they happen (else null)
    std::int64_t keyOffset = 0;        // a sample's key is its place in the history plus this

    /** The key of the sample being processed (the history's latest). */
    std::int64_t thisKey() const noexcept { return history.samplesWritten() - 1 + keyOffset; }
};

/** The glitch engines' common interface, with what most of them do. An engine is a plain
    value that derives from this and hides what it does differently:

    - prepare(): its memory sized for a sample rate (it may allocate), nothing captured;
    - `void setBlock (const EngineSetup&)`: the block's constants (each engine has its own);
    - `void process (float& left, float& right, EngineContext&)`: one sample, in place;
    - `void processBlock (float* left, float* right, int n, EngineContext&)`: n of them;
    - start(): an event starts with this engine;
    - renewHold(): a latched event goes on for another period;
    - eventEnded(): any event ended;
    - followLine(): on the host's grid, the next sample is this many after the last line;
    - jumped(): the last output does not follow on from the one before (a recapture). */
struct GlitchEngineDefaults
{
    /** The engine reads the history up to the sample it processes, so a block is recorded
        and processed sample by sample (processBlock() is not used). */
    static constexpr bool readsHistory = false;
    /** The longest event of this engine, in seconds; 0 for as long as drawn. Such an event
        is not stretched to whole divisions of the grid. */
    static constexpr float longestEvent = 0.0f;
    /** The engine's output may jump (jumped()), which SMOOTH glides over sample by sample. */
    static constexpr bool jumps = false;
    /** An event started by freeze starts this engine afresh, whichever engine runs. */
    static constexpr bool freshOnFreeze = false;
    /** A pattern's hit starts this engine with startHit (its own step), not start(). */
    static constexpr bool playsSteps = false;

    void prepare (double) {}
    void start (const EngineSetup&) noexcept {}
    void renewHold() noexcept {}
    void eventEnded() noexcept {}
    void followLine (int) noexcept {}
    bool jumped() const noexcept { return false; }
};

} // namespace korrin
