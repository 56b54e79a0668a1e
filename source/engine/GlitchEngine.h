#pragma once

#include "HistoryRing.h"

#include <algorithm>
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
};

/** A pattern's hit as the engines that play its steps take it: the length of its first step,
    of the whole hit, and how many slices or gate cycles a step holds. */
struct HitShape
{
    int stepSamples = 0;
    int hitSamples = 0;
    int repeat = 1;

    /** One slice or gate cycle: the step divided by the repeat, at least one sample. */
    int sliceSamples() const noexcept { return std::max (1, stepSamples / std::max (1, repeat)); }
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
