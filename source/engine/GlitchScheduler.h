#pragma once

#include "RandomStream.h"
#include "StutterEngine.h"
#include "TransformEngines.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace korrin
{

enum Engine : int
{
    stutterEngine = 0,
    crushEngine,
    modulatorEngine,
    gaterEngine,
    stretcherEngine,
    scatterEngine
};

/** Decides when glitch events run and, while one runs, lets the selected engine replace
    the signal. Owns the history ring and the states of the six engines. */
class GlitchScheduler
{
public:
    /** The mirror values the scheduler and the engines read, fixed for one block. */
    struct BlockValues
    {
        float sampleRate = 44100.0f;
        float amount = 0.0f;
        float rate = 1.0f;
        bool freeze = false;
        bool reverse = false;
        bool autoTriggerEnabled = false;    // slot 34
        bool autoTriggerSuppressed = false; // slot 22
        int engine = stutterEngine;
    };

    /** History position and capture flag back to the start, no event running. */
    void prepare() noexcept;

    /** Fixes the block's values and the engines' per-block constants. */
    void beginBlock (const BlockValues& values) noexcept;

    /** Starts (or restarts) an event of the block's engine with a freshly drawn length. */
    void startEvent (juce::Random& random) noexcept;

    /** One sample: records x in the history, then turns x into y (in place). */
    void process (float& left, float& right, bool latched, juce::Random& random) noexcept;

    /** process() for each sample of a block, the latch read per sample. While no event runs
        and nothing can start one, the block only goes into the history. */
    void processBlock (float* left, float* right, int numSamples, const std::atomic<bool>* latch, juce::Random& random) noexcept;

    /** Nominal event length in samples for a draw u in [0, 1). */
    static float eventLength (float sampleRate, float rate, float u) noexcept;

    HistoryRing history;
    StutterEngine stutter;
    StretcherEngine stretcher;
    CrushEngine crush;
    ModulatorEngine modulator;
    GaterEngine gater;
    ScatterEngine scatter;

    bool eventActive = false;
    float eventSamplesLeft = 0.0f;

private:
    void endEvent() noexcept;
    bool autoTriggerCanStart() const noexcept;
    void startEvent (RandomStream& random) noexcept;
    void processSample (float& left, float& right, bool latched, RandomStream& random) noexcept;
    void processFrozenBlock (float* left, float* right, int numSamples, RandomStream& random) noexcept;
    void countDownFrozen (int numSamples) noexcept;
    void startFrozenHold() noexcept;
    /** What freeze sets an event's countdown to, again each time it runs out: 9999 s. */
    float frozenHoldSamples() const noexcept { return 9999.0f * block.sampleRate; }
    void runEngine (float& left, float& right, bool latched, RandomStream& random) noexcept;

    BlockValues block;
    float autoTriggerChance = 0.0f;
};

} // namespace korrin
