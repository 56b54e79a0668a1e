#pragma once

#include "BeatGrid.h"
#include "GlitchCues.h"
#include "RandomStream.h"
#include "SCurve.h"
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
        float smoothMs = 0.0f; // SMOOTH: every edge a crossfade this long; 0 keeps hard edges
        BeatGrid grid;         // GRID: the host's beat grid, when it plays; inactive otherwise
    };

    /** Sizes the history and the engines' recordings for the rate (allocates), history
        position and capture flag back to the start, no event running. */
    void prepare (double sampleRate);

    /** Fixes the block's values and the engines' per-block constants. `cues`, when given,
        lists what the block's notes ask for at their own samples; processBlock() carries
        each out before the sample it names. It must outlive the block. */
    void beginBlock (const BlockValues& values, const GlitchCueList* cues = nullptr) noexcept;

    /** Starts (or restarts) an event of the block's engine with a freshly drawn length. */
    void startEvent (juce::Random& random) noexcept;

    /** One sample: records x in the history, then turns x into y (in place). */
    void process (float& left, float& right, bool latched, juce::Random& random) noexcept;

    /** process() for each sample of a block (or of its next part: successive calls walk
        through the block), the latch read per sample, and the block's cues at their
        samples. While no event runs and nothing can start one, the samples only go into the
        history. */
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

    /** The engine a held key sounds, or -1 when no key holds the event. */
    int soundingKeyEngine() const noexcept { return keyHeld ? keyEngine : -1; }

    bool eventActive = false;
    float eventSamplesLeft = 0.0f;

private:
    /** Lands every fade at once (SMOOTH off, or preparation). */
    void settleFades() noexcept;
    /** Ends the event, or with SMOOTH on fades the engine out first. */
    void finishEvent() noexcept;
    /** SMOOTH's crossfades on one output sample: the input into the engine's output and
        back at the event's edges, and a jump of the engine's output (a loop point, a
        restart, a change of engine) glided over from the last output. */
    void applyFades (float inL, float inR, float& left, float& right) noexcept;

    /** The engine that runs: a held key's, otherwise the block's. */
    int engine() const noexcept { return keyHeld ? keyEngine : block.engine; }
    /** Whether engine `which` may run in this block: the block's, a held key's or a cue's. */
    bool mayRun (int which) const noexcept;
    /** A cue at its sample: on the grid a start waits for the next line; else carryOut(). */
    void applyCue (const GlitchCue& cue, RandomStream& random) noexcept;
    /** Does what a cue asks, now. */
    void carryOut (const GlitchCue& cue, RandomStream& random) noexcept;
    void processPart (float* left, float* right, int numSamples, const std::atomic<bool>* latch, RandomStream& random) noexcept;
    void endEvent() noexcept;
    bool autoTriggerCanStart() const noexcept;
    /** The auto-trigger's draw once per sample (free timing), not once per grid line. */
    bool drawsEverySample() const noexcept { return autoTriggerCanStart() && !block.grid.isActive(); }
    /** What happens on grid line `line`: a waiting note's event starts, or the auto-trigger
        draws once. */
    void onGridLine (std::int64_t line, RandomStream& random) noexcept;
    /** An event started on line `line` lasts whole divisions: its drawn length rounded. */
    float divisionsFrom (std::int64_t line, float length) const noexcept;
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
    const GlitchCueList* cues = nullptr;
    int nextCue = 0;       // the first of the block's cues not carried out yet
    int blockPosition = 0; // samples of the block processed so far
    bool keyHeld = false;  // a key holds the event: no countdown, its own engine
    int keyEngine = stutterEngine;

    // GRID: the next line to carry out, the last one passed (its position in the block,
    // negative before it) and a note's cue waiting for the next line.
    std::int64_t nextLine = 0;
    int lastLine = 0;
    bool cueWaits = false;
    GlitchCue waitingCue;

    // SMOOTH, in samples (0: hard edges, and none of what follows is used).
    int fadeLength = 0;
    SFade eventFade;        // how much of the engine's output is heard
    bool releasing = false; // the event fades out, then ends
    bool jumpsNext = false; // the engine's next output jumps (a restart)
    SFade jumpFade;         // the jump's offset, gliding to nothing
    float jumpL = 0.0f, jumpR = 0.0f;
    float lastL = 0.0f, lastR = 0.0f; // the engine's last output
    int runningEngine = -1;
};

} // namespace korrin
