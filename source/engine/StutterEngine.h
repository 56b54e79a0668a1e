#pragma once

#include "GlitchEngine.h"

#include <cstddef>
#include <vector>

namespace korrin
{

/** The last input pairs, written every sample whether or not an event runs: 65536 of them
    up to 48 kHz, and as many seconds' worth above. */
struct HistoryRing
{
    HistoryRing() { allocate (48000.0); }

    /** Sizes the ring for a rate (allocates; the contents are kept while the size is). */
    void allocate (double sampleRate);

    void write (float left, float right) noexcept
    {
        historyL[(std::size_t) historyWritePos] = left;
        historyR[(std::size_t) historyWritePos] = right;
        historyWritePos = (historyWritePos + 1) & mask;
    }

    /** write() for each pair of a block. */
    void writeBlock (const float* left, const float* right, int count) noexcept
    {
        auto* l = historyL.data();
        auto* r = historyR.data();
        for (int i = 0; i < count; ++i)
        {
            l[historyWritePos] = left[i];
            r[historyWritePos] = right[i];
            historyWritePos = (historyWritePos + 1) & mask;
        }
    }

    /** Copies `count` pairs, oldest first, to the start of the destinations: the most recent
        ones but the last `skip`. */
    void copyLast (int count, float* destL, float* destR, int skip = 0) const noexcept;

    /** The pair `back` samples before the most recent one (0: the most recent). */
    float leftAt (int back) const noexcept { return historyL[(std::size_t) ((historyWritePos - 1 - back) & mask)]; }
    float rightAt (int back) const noexcept { return historyR[(std::size_t) ((historyWritePos - 1 - back) & mask)]; }

    std::vector<float> historyL, historyR;
    int size = 0, mask = 0;
    int historyWritePos = 0;
};

/** STUTTER: replays the last slice of the history, forwards or backwards, R + 1 times
    before taking a fresh slice; with freeze on the slice loops unchanged. */
struct StutterEngine : GlitchEngineDefaults
{
    static constexpr bool readsHistory = true;
    static constexpr bool jumps = true;
    static constexpr bool freshOnFreeze = true; // freeze holds a slice taken when it starts

    StutterEngine() { allocate (48000.0); }

    /** Sizes the slice buffers for the longest slice at this rate (allocates). */
    void allocate (double sampleRate);

    /** allocate(), and the next event takes a fresh slice. */
    void prepare (double sampleRate)
    {
        allocate (sampleRate);
        stutterCaptured = false;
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
    void start (const EngineSetup&) noexcept { stutterCaptured = false; }

    void process (float& left, float& right, EngineContext& context) noexcept;

    bool jumped() const noexcept { return outputJumped; }

    static int sliceLengthFor (float sampleRate, float rate) noexcept;

    std::vector<float> stutterBufL, stutterBufR;
    int stutterLength = 0;
    int stutterPos = 0;
    int stutterRepeats = 0;
    bool stutterCaptured = false;
    bool outputJumped = false; // this output does not follow on from the last (a recapture mid-slice)

    int sliceLength = 1024;
    int repeatLimit = 0;
    int fadeLength = 0;
    bool onGrid = false; // this block's slice is a division of the host's grid

private:
    /** Takes the slice: the last `stutterLength` samples of the history but the last `skip`. */
    void capture (const HistoryRing& history, int skip = 0) noexcept;
    void crossfadeLoopPoint (const HistoryRing& history, bool freeze, bool reverse, float& left, float& right) noexcept;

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

/** STRETCHER: records 1.2 s of input (passing it through), then plays it back slowed. */
struct StretcherEngine : GlitchEngineDefaults
{
    static constexpr bool jumps = true;

    StretcherEngine() { allocate (48000.0); }

    /** Sizes the recording for 1.2 s at this rate, and at least 65535 samples (allocates). */
    void allocate (double sampleRate);
    void prepare (double sampleRate) { allocate (sampleRate); }

    /** Arms a fresh recording at an event start. */
    void start (const EngineSetup& setup) noexcept;

    /** Playback speed for this block: 0.0595 of normal at rate 0.1, 1.0 at rate 10. */
    void setBlock (const EngineSetup& setup) noexcept { speed = 0.05f + 0.095f * setup.rate; }

    void process (float& left, float& right, EngineContext&) noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext&) noexcept;

    /** A latched event's next period plays the recording again from its start. */
    void renewHold() noexcept { stretchReadPos = 0.0; }
    /** The next event records afresh, unless it starts without a start (freeze, a change of
        mode mid-event): then it plays what is there. */
    void eventEnded() noexcept { stretchCaptured = false; }
    bool jumped() const noexcept { return outputJumped; }

    std::vector<float> stretchBufL, stretchBufR;
    int stretchLength = 0;
    int stretchWriteCount = 0;
    bool stretchCaptured = false;
    // In double: a float this far from zero rounds each step of a slow playback to 1/256
    // of a sample, which puts the pitch out of tune by tens of cents.
    double stretchReadPos = 0.0;
    bool outputJumped = false; // this output is the first of the playback

    float speed = 0.145f;
};

} // namespace korrin
