#pragma once

#include "ChanceCells.h"
#include "GlitchActions.h"
#include "GlitchEngines.h"
#include "GlitchEvent.h"
#include "JumpGlide.h"
#include "RandomStream.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace korrin
{

/** The host parameters a pattern's hit locks while its steps sound: each one's points over
    the hit, in the parameter's units (a point of NaN stands for the parameter's own value:
    a hit's first step that sets none). */
struct HitLocks
{
    struct Lock
    {
        int slot = -1; // the parameter, as the pattern names it
        Sweep points;
    };
    std::array<Lock, GlitchPattern::maxLocks> locks{};
    int count = 0;
    int lastPoint = 0; // the last point at which a lock's value moves (-1 when none moves)
};

/** Runs the glitch events: carries out the block's actions at their samples, draws the
    free auto-trigger, and while an event runs lets its engine replace the signal. Owns the
    history ring and the engines. */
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
        float smoothMs = 0.0f; // SMOOTH: every edge a crossfade this long; 0 keeps hard edges
        bool clean = false;    // CLEAN: band-limited reads, loops crossfaded at their wraps
    };

    /** Sizes the history and the engines' recordings for the rate (allocates), history
        position and capture flag back to the start, no event running. */
    void prepare (double sampleRate);
    /** Nothing: the history and an event held by freeze outlast a stop of the host, until
        the next preparation. */
    void clear() noexcept {}
    /** Silence in the history (a pass that starts clean hears nothing from before it). */
    void forgetHistory() noexcept { history.silence(); }

    /** Fixes the block's values and the engines' per-block constants. `actions`, when given,
        are the block's (with its grid); processBlock() carries each out before the sample it
        names. With `keyed` (REPEAT), every draw is keyed to where it happens, the block's
        first sample being key `firstKey`; without, draws come from the running generator.
        A pattern's hits (the actions' pattern) play on their steps, their chances drawn from
        `stepChances` (keyed to the step, REPEAT or not; without them every hit plays). All
        must outlive the block. */
    void beginBlock (const BlockValues& values, const GlitchActions* actions = nullptr, const KeyedDraws* keyed = nullptr,
                     std::int64_t firstKey = 0, const KeyedDraws* stepChances = nullptr) noexcept;

    /** One sample: records x in the history, then turns x into y (in place). */
    void process (float& left, float& right, bool latched, juce::Random& random) noexcept;

    /** process() for each sample of a block (or of its next part: successive calls walk
        through the block), the latch read per sample, and the block's actions at their
        samples. While no event runs and nothing can start one, the samples only go into the
        history; an event held by freeze runs its engine a block at a time. */
    void processBlock (float* left, float* right, int numSamples, const std::atomic<bool>* latch, juce::Random& random) noexcept;

    /** Whether the auto-trigger may start events: it is on, not suppressed, and AMOUNT is
        above 0.001. The planner's draws on grid lines and the free draws both ask this. */
    static bool autoTriggerCanStart (float amount, bool enabled, bool suppressed) noexcept
    {
        return amount > 0.001f && enabled && !suppressed;
    }

    /** Nominal event length in samples for a draw u in [0, 1). */
    static float eventLength (float sampleRate, float rate, float u) noexcept;

    /** The locks of the pattern's hit while its steps sound, else null. */
    HitLocks* locksInForce() noexcept { return locksSound() ? &hit.locks : nullptr; }
    bool locksSound() const noexcept { return hit.sounds() && hit.locks.count > 0; }
    /** How many pattern hits have started: a new hit's locks are new even where they match. */
    std::uint32_t hitsStarted() const noexcept { return hitCount; }
    /** Samples from the hit's start to the next sample. */
    int hitTime() const noexcept { return (int) std::min<std::int64_t> (history.samplesWritten() - hit.startWritten, 1 << 30); }
    /** The time in the hit that its locks take their values at: the last point of the locks'
        grid (or the hit's start, if that came later). */
    int lockTime() const noexcept { return std::max (0, hitTime() - (int) floorMod (nextKey(), lockGrid)); }
    /** Samples from the next one until locks may start, end or move: the block's next step or
        action while a pattern with locks plays or locks are in force, and a sweep's next move
        on its grid; PatternSteps::none when nothing can move them. */
    int samplesUntilLocksMove() const noexcept;
    /** Whether locks may start, end or move at the next sample: a step or action falls there
        (as samplesUntilLocksMove() counts them), or a sweep's move. */
    bool locksMayMoveAtNextSample() const noexcept;
    /** Carries out what falls at the next sample (the block's actions, then the pattern's
        step) before it is processed, so that the locks a hit brings hold from that sample;
        processBlock() then finds it done. */
    void actOnNextSample (const std::atomic<bool>* latch, juce::Random& random) noexcept;
    /** RATE as a lock sets it, for the hit's engine from the next sample on. */
    void lockRate (float rate) noexcept;
    /** The grid locks' sweeps move on: every this many samples of the timeline (the
        processing's chunk, so that they split none where blocks are a power of two). */
    static constexpr int lockGrid = 256;

    const GlitchEvent& event() const noexcept { return current; }
    bool eventActive() const noexcept { return current.isRunning(); }
    float eventSamplesLeft() const noexcept { return current.samplesLeft(); }
    /** The engine a held key sounds, or -1 when no key holds the event. */
    int soundingKeyEngine() const noexcept { return current.keyEngine(); }

    HistoryRing history;
    GlitchEngines engines;

private:
    int engine() const noexcept { return current.engine (block.engine); }
    /** The engines that may run in this block, one bit each: the block's, a held key's and
        any key the actions start. */
    unsigned enginesThatMayRun (const GlitchActions* actions) const noexcept;
    bool autoTriggerCanStart() const noexcept
    {
        return autoTriggerCanStart (block.amount, block.autoTriggerEnabled, block.autoTriggerSuppressed);
    }
    /** The auto-trigger's draw once per idle sample (free timing), not once per grid line. */
    bool drawsEverySample() const noexcept { return autoTriggerCanStart() && !grid.isActive(); }
    bool fadeInFlight() const noexcept { return current.isFading() || glide.isActive(); }

    void carryOut (const GlitchAction& action, RandomStream& random, bool latched) noexcept;
    /** Starts (or restarts) an event at the sample keyed `at`: a key's (`key` >= 0) or a
        timed one of the block's engine, with a drawn length, made whole divisions when it
        starts on grid line `line`. It is no pattern's hit, unless `restartsHit` (a restart
        during a hit, which still ends on the hit's step). */
    void begin (int key, RandomStream& random, std::int64_t at, std::int64_t line = -1, bool restartsHit = false) noexcept;
    /** Starts the pattern's hit at song step k: an event of its engine, which plays its own
        step where the engine does so (STUTTER, STRETCHER, GATER), at the hit's intensity. */
    void beginHit (std::int64_t k, const PatternStep& step, RandomStream& random) noexcept;
    /** One draw: keyed (REPEAT) or the running generator's next. */
    float draw (DrawStream stream, std::int64_t key, RandomStream& random) const noexcept
    {
        return keyed != nullptr ? keyed->uniform (stream, key) : random.nextFloat();
    }
    /** Whether the free auto-trigger's chance comes true at the sample keyed `key`. */
    bool freeChanceAt (std::int64_t key, RandomStream& random) const noexcept
    {
        return keyed != nullptr ? cells.firstHit (*keyed, key, key + 1) == key : autoTriggerChance > random.nextFloat();
    }
    /** PATTERN: the pattern's step k has come: the hit sounding ends if it ends here, and a
        hit that starts here starts if its chance comes true. */
    void playStep (std::int64_t k, RandomStream& random) noexcept;
    /** The pattern's hit, if one sounds, ends (faded by SMOOTH). */
    void endHit() noexcept;
    /** Whether a pattern step or a switch of patterns falls in the next `numSamples` of the block. */
    bool stepWithin (int numSamples) const noexcept
    {
        return std::min (plan.steps.nextOffset(), plan.switchAt) < blockPosition + numSamples;
    }
    /** The pattern's steps up to and including sample `position` of the block, and a picked
        pattern taking over there; returns the next such sample (or PatternSteps::none). */
    int playStepsUntil (int position, RandomStream& random) noexcept;

    /** The key of the next sample the history will take. */
    std::int64_t nextKey() const noexcept { return history.samplesWritten() + keyOffset; }
    void startFrozenHold() noexcept;
    /** Any event ended: the engines hear of it. */
    void ended() noexcept;
    /** An event started on line `line` lasts whole divisions: its drawn length rounded. */
    float divisionsFrom (std::int64_t line, float length) const noexcept;

    void processPart (float* left, float* right, int numSamples, const std::atomic<bool>* latch, EngineContext& context) noexcept;
    /** Idle samples, each drawn for: returns how many were done (up to one an event started at). */
    int idleSamples (float* left, float* right, int numSamples, const std::atomic<bool>* latch, EngineContext& context) noexcept;
    /** Samples of a running event through engine `e`, one by one: returns how many were done
        (up to the event's end, a change of engine, or a chance for the frozen block path). */
    template <typename Engine>
    int runSamples (Engine& e, float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                    EngineContext& context) noexcept;
    /** Samples of an event under freeze with no fade in flight, as a block: returns how many
        were done (up to a jump that SMOOTH glides over). */
    template <typename Engine>
    int runFrozen (Engine& e, float* left, float* right, int numSamples, EngineContext& context) noexcept;
    /** One sample through engine `e`: its output, the event's count and SMOOTH's fades. */
    template <typename Engine>
    void step (Engine& e, float& left, float& right, float inL, float inR, bool latched, EngineContext& context) noexcept;
    /** SMOOTH's fades on one output sample: a jump glided over, and the input crossfaded
        into the engine's output and back at the event's edges. */
    void applyFades (bool jumped, float inL, float inR, float& left, float& right) noexcept;

    BlockValues block;
    EngineSetup setup; // what the engines were told for the block
    float autoTriggerChance = 0.0f;
    const KeyedDraws* keyed = nullptr; // REPEAT's draws, or null for the running generator
    std::int64_t keyOffset = 0;        // a sample's key less its place in the history
    ChanceCells cells;                 // the free auto-trigger's chance, keyed
    PatternPlan plan;                  // PATTERN's, this block: its steps not played yet
    const KeyedDraws* stepChances = nullptr;
    /** The pattern's hit, as one value: its steps (from, and the one it ends on), its engine
        (-1 when no hit's event runs), its intensity, which stands in for AMOUNT for its engine
        until the event is over (through SMOOTH's fade after its last step too), its sweeps
        and its locks. */
    struct PatternHit
    {
        static constexpr int sweepGrid = 32; // a swept intensity moves every this many samples

        std::int64_t from = 0, until = 0;
        int engine = -1;
        float intensity = 1.0f;
        float rate = 0.0f;         // a locked RATE for its engine; 0: the block's
        bool pastItsSteps = false; // its steps are over; its event fades out
        // A swept intensity: its points, where the hit began in the history, and the time
        // (from the hit's start) of its next move.
        Sweep intensitySweep;
        std::int64_t startWritten = 0;
        int nextMove = 0;
        HitLocks locks; // in force while it sounds

        bool sounds() const noexcept { return engine >= 0 && !pastItsSteps; }
        bool sweepsIntensity() const noexcept { return engine >= 0 && intensitySweep.count > 1; }
    };
    /** A hit's swept intensity moves on its grid when a move is due at the next sample;
        returns the samples until the next move (or PatternSteps::none). */
    int followIntensitySweep() noexcept;
    /** What the hit's engine is told: the block's setup at the hit's intensity and rate. */
    EngineSetup hitSetup() const noexcept
    {
        auto own = setup;
        own.amount = hit.intensity;
        if (hit.rate > 0.0f)
            own.rate = hit.rate;
        return own;
    }
    /** Samples from the next one to the next step, switch or action while locks are in play
        or in force (0: at the next sample), or PatternSteps::none. */
    int lockEventIn() const noexcept;
    /** Samples from the next one to the first move of a sweeping lock `from` or more samples
        on, or PatternSteps::none. */
    int sweepMoveIn (int from) const noexcept;
    /** The hit at song step k's locks, from the playing pattern's. */
    void gatherLocks (std::int64_t k, std::int64_t until) noexcept;
    PatternHit hit;
    std::uint32_t hitCount = 0; // hits started
    bool locksInPlay = false;   // the playing or the picked pattern has locks
    float holdPeriod = 0.0f;    // a latched event's renewal: 10 s
    int fadeLength = 0;         // SMOOTH, in samples (0: hard edges)
    BeatGrid grid;              // the host's lines, while GRID is on and it plays
    GlitchActions::Walk walk;   // the block's actions not carried out yet
    int blockPosition = 0;      // samples of the block processed so far
    int lastLine = 0;           // the last line's position in the block (negative before it)
    GlitchEvent current;
    JumpGlide glide;
    int runningEngine = -1; // the engine the last sample ran, for a change mid-event
};

} // namespace korrin
