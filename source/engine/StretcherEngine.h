#pragma once

#include "GlitchEngine.h"

#include <vector>

namespace korrin
{

/** STRETCHER: records 1.2 s of input (passing it through), then plays it back slowed. */
struct StretcherEngine : GlitchEngineDefaults
{
    static constexpr bool jumps = true;
    static constexpr bool playsSteps = true;
    /** A pattern's hit stops the tape over at most this long. */
    static constexpr float longestTapeStop = 4.0f;

    StretcherEngine() { allocate (48000.0); }

    /** Sizes the recording for 1.2 s at this rate, and at least 65535 samples (allocates). */
    void allocate (double sampleRate);
    void prepare (double sampleRate) { allocate (sampleRate); }

    /** Arms a fresh recording at an event start. */
    void start (const EngineSetup& setup) noexcept;

    /** A pattern's hit: a tape stop from its first sample, the live input slowing from normal
        speed to a standstill over the hit's length or 4 s, whichever is shorter, then silence;
        read behind the write point, nothing recorded first. */
    void startHit (const EngineSetup& setup, HitShape shape, const HistoryRing&) noexcept;

    /** Playback speed for this block: 0.0595 of normal at rate 0.1, 1.0 at rate 10. */
    void setBlock (const EngineSetup& setup) noexcept { speed = 0.05f + 0.095f * setup.rate; }

    void process (float& left, float& right, EngineContext&) noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext&) noexcept;

    /** A latched event's next period plays the recording again from its start. */
    void renewHold() noexcept { readPosition = 0.0; }
    /** The next event records afresh, unless it starts without a start (freeze, a change of
        mode mid-event): then it plays what is there. */
    void eventEnded() noexcept
    {
        recordingDone = false;
        tapeLength = 0.0;
    }
    bool jumped() const noexcept { return outputJumped; }

    /** The recording's length, whether it is complete (and plays), where it plays from, and
        how fast. */
    int length() const noexcept { return recordingLength; }
    bool hasRecording() const noexcept { return recordingDone; }
    double playPosition() const noexcept { return readPosition; }
    float playbackSpeed() const noexcept { return speed; }

private:
    std::vector<float> recordingL, recordingR;
    int recordingLength = 0;
    int longestRecording = 65535; // an event's 1.2 s at the rate sized for, 65535 at least
    int recorded = 0;
    bool recordingDone = false;
    // In double: a float this far from zero rounds each step of a slow playback to 1/256
    // of a sample, which puts the pitch out of tune by tens of cents.
    double readPosition = 0.0;
    bool outputJumped = false; // this output is the first of the playback

    float speed = 0.145f;

    // A pattern's hit: the tape stop's length in samples (0 when none plays) and how far it is.
    double tapeLength = 0.0;
    int tapePosition = 0;
    void processTapeStop (float& left, float& right) noexcept;
};

} // namespace korrin
