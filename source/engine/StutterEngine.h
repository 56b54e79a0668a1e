#pragma once

#include "GlitchEngine.h"
#include "HistoryRing.h"

#include <vector>

namespace korrin
{

/** STUTTER: replays the last slice of the history, forwards or backwards, R + 1 times
    before taking a fresh slice; with freeze on the slice loops unchanged. */
struct StutterEngine : GlitchEngineDefaults
{
    static constexpr bool readsHistory = true;
    static constexpr bool jumps = true;
    static constexpr bool freshOnFreeze = true; // freeze holds a slice taken when it starts
    static constexpr bool playsSteps = true;

    /** The longest slice of a pattern's hit: 4 s (a longer one repeats its first 4 s). */
    static constexpr float longestHitSlice = 4.0f;

    StutterEngine() { allocate (48000.0); }

    /** Sizes the slice buffers for the longest slice at this rate (allocates). */
    void allocate (double sampleRate);

    /** allocate(), and the next event takes a fresh slice. */
    void prepare (double sampleRate)
    {
        allocate (sampleRate);
        captured = false;
    }

    /** The shortest and longest slices: 1024 and 32768 samples up to 48 kHz, as many
        seconds above. */
    static int minSliceFor (float sampleRate) noexcept;
    static int maxSliceFor (float sampleRate) noexcept;

    /** The longest crossfade at a loop point: 20 ms at 192 kHz. */
    static constexpr int maxFade = 4096;

    /** Slice length S and repeat limit R for this block; with a fade length (SMOOTH), each
        loop point is a crossfade from the slice's end into the audio that led up to the
        next slice's start, so the loop keeps its length. On the host's grid, the slice is
        one division, limited as any slice, and an event's first slice is the division that
        ended just before its first sample. */
    void setBlock (const EngineSetup& setup) noexcept;

    /** A new slice is captured at the next sample. */
    void start (const EngineSetup&) noexcept
    {
        captured = false;
        hitSlice = 0;
    }

    /** A pattern's hit: its first slice (its step over its repeat) passes live while it is
        recorded, then repeats until the hit ends, backwards with REVERSE; with SMOOTH each
        slice's end is a crossfade into what led up to the slice's start. */
    void startHit (const EngineSetup& setup, HitShape shape, const HistoryRing& history) noexcept;
    void eventEnded() noexcept { hitSlice = 0; }

    void process (float& left, float& right, EngineContext& context) noexcept;

    bool jumped() const noexcept { return outputJumped; }

    static int sliceLengthFor (float sampleRate, float rate) noexcept;

    /** This block's slice length S, and the length of the slice held now. */
    int targetSliceLength() const noexcept { return sliceLength; }
    int capturedSliceLength() const noexcept { return capturedLength; }

private:
    std::vector<float> sliceL, sliceR;
    int capturedLength = 0;
    int position = 0;
    int repeatsDone = 0;
    bool captured = false;
    bool outputJumped = false; // this output does not follow on from the last (a recapture mid-slice)

    int sliceLength = 1024;
    int repeatLimit = 0;
    int fadeLength = 0;
    bool onGrid = false; // this block's slice is a division of the host's grid

    /** Takes the slice: the last `capturedLength` samples of the history but the last `skip`. */
    void capture (const HistoryRing& history, int skip = 0) noexcept;
    void crossfadeLoopPoint (const HistoryRing& history, bool freeze, bool reverse, float& left, float& right) noexcept;
    void processHit (float& left, float& right, bool reverse) noexcept;

    // A pattern's hit: what it has heard (its first slice plays live), its slice and where it is.
    std::vector<float> hitL, hitR;
    HitShape hitShape;
    int hitSlice = 0;    // this slice's length; 0 when no hit plays
    int hitPosition = 0; // within the slice
    int hitPass = 0;     // 0 while the first slice plays live
    int hitTime = 0;     // samples since the hit's start
    int hitFadeLength = 0;
    /** This slice's crossfade, from its length: at most a quarter of it. */
    void setHitFade() noexcept;

    // The audio that led up to the slice (for loop points), and that of the slice before,
    // which a reversed slice fades out of.
    float prerollL[maxFade]{}, prerollR[maxFade]{};
    float lastPrerollL[maxFade]{}, lastPrerollR[maxFade]{};
    int fade = 0;                               // this slice's crossfade length
    int lastFade = 0;                           // the slice before's
    float fadeStep = 1.0f, lastFadeStep = 1.0f; // 1 / (fade + 1) of each
    bool afterLoopPoint = false;                // this pass follows a loop point (not an event start)
    bool freshSlice = false;                    // this pass is a new slice's first, after a loop point
};

} // namespace korrin
