#pragma once

#include "GlitchEngine.h"
#include "RandomStream.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace korrin
{

/** CRUSH: quantise to Q steps per unit, then saturate with tanh and level compensation.
    The quantiser leaves few distinct values, so their results for inputs within +-2 are
    tabled once per block with the same formula; larger inputs use it directly. */
struct CrushEngine : GlitchEngineDefaults
{
    static constexpr int tableReach = 2; // tabled input range, in units

    /** The table costs a hundred tanh calls: it is built only for a block the engine may run in. */
    void setBlock (const EngineSetup& setup) noexcept;
    void process (float& left, float& right, EngineContext&) const noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext&) const noexcept;

    float steps = 32.0f;
    float drive = 1.0f;
    float level = 0.5f;

private:
    float crush (float x) const noexcept;
    float shapeQuantised (float k) const noexcept;
    static void quantiseBlock (const float* x, float* k, int numSamples, float steps) noexcept;
    float shape (float quantised) const noexcept { return std::tanh (quantised * drive) * level; }

    std::array<float, 2 * 32 * tableReach + 1> table{};
    int tableCentre = -1; // table index of k = 0; -1 before the first block
    float tableAmount = 0.0f;
};

/** MODULATOR: ring modulation with a sine from 20 Hz (rate 0) to 2020 Hz (rate 10). */
struct ModulatorEngine : GlitchEngineDefaults
{
    void setBlock (const EngineSetup& setup) noexcept;
    void start (const EngineSetup&) noexcept { modPhase = 0.0f; }
    void process (float& left, float& right, EngineContext&) noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext&) noexcept;

    /** The carrier phase one sample on, wrapped into (0, 1]. */
    float nextPhase() noexcept
    {
        modPhase += increment;
        if (modPhase > 1.0f)
            modPhase -= 1.0f;
        return modPhase;
    }

    float modPhase = 0.0f;
    float increment = 0.0f;
    float amount = 0.0f;
};

/** GATER: square gate from 1 Hz to 51 Hz; the closed half keeps 1 - amount of the level.
    With ramps (SMOOTH), each opening and closing is an S-shaped move of that many samples,
    at most a quarter of the half period, so that a fast gate still gates. */
struct GaterEngine : GlitchEngineDefaults
{
    static constexpr bool playsSteps = true;

    /** A pattern's hit: the gate opens at the start of each of the hit's cycles (its step
        over its repeat) and closes halfway through it, counted from the hit's first sample. */
    void startHit (const EngineSetup& setup, HitShape shape, const HistoryRing&) noexcept;
    void eventEnded() noexcept { hitCycle = 0; }
    /** On the host's grid, one period is one division and its phase counts from the last
        line (followLine()), so the gate opens on the beat. */
    void setBlock (const EngineSetup& setup) noexcept;
    void start (const EngineSetup&) noexcept
    {
        gatePhase = 0.0f;
        hitCycle = 0;
    }
    void process (float& left, float& right, EngineContext&) noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext&) noexcept;

    /** On the grid: the next sample is `samplesSinceLine` after the last line. */
    void followLine (int samplesSinceLine) noexcept
    {
        if (hitCycle == 0) // a hit counts from its own start
            sinceLine = samplesSinceLine;
    }

    float gatePhase = 0.0f;
    float increment = 0.0f;
    float closedGain = 1.0f;
    float rampPhase = 0.0f;        // each ramp's length in phase; 0 for hard steps
    float inverseRampPhase = 0.0f; // 1 / rampPhase
    double inverseSpacing = 0.0;   // 1 / samples per division on the grid; 0 runs free
    int sinceLine = 0;
    int hitCycle = 0; // a hit's gate cycle in samples; 0 when no hit plays
    int hitTime = 0;  // samples since the hit's start
    HitShape hitShape;
    float rampSamples = 0.0f;

private:
    void setRamp (float samples, float cyclePhasePerSample) noexcept;
    void nextHitCycle() noexcept;
    float smoothGain() const noexcept;
};

/** SCATTER: a random gain burst every N samples and random polarity flips. Above 48 kHz
    (a `timeScale` above 1) the spacing and the chance per sample are scaled so that the
    bursts and flips per second stay those of 48 kHz. */
struct ScatterEngine : GlitchEngineDefaults
{
    static constexpr float longestEvent = 0.04f; // 40 ms bursts

    void setBlock (const EngineSetup& setup) noexcept;
    void process (float& left, float& right, EngineContext& context) noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext& context) noexcept;

    // 64-bit so that hours of scattering never overflow the count.
    std::int64_t scatterCounter = 0;
    int interval = 20;
    int untilBoost = 20; // samples until scatterCounter next reaches a multiple of interval
    float boost = 0.0f;
    float flipProbability = 0.0f;

private:
    /** untilBoost for a run that starts at the sample keyed `key` (REPEAT). */
    int keyedUntilBoost (std::int64_t key) const noexcept;
};

} // namespace korrin
