#pragma once

#include "GlitchEngine.h"
#include "SincReader.h"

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

    /** Playback speed for this block: 0.0595 of normal at rate 0.1, 1.0 at rate 10. CLEAN
        reads the recording band-limited, crossfades the loop's wrap over SMOOTH, and records
        when it is asked to play with nothing recorded (freeze, a change of mode mid-event). */
    void setBlock (const EngineSetup& setup) noexcept
    {
        speed = 0.05f + 0.095f * setup.rate;
        clean = setup.clean;
        fadeLength = setup.fadeLength;
        rateOfBlock = setup.sampleRate;
    }

    void process (float& left, float& right, EngineContext&) noexcept;
    void processBlock (float* left, float* right, int numSamples, EngineContext&) noexcept;

    /** A latched event's next period plays the recording again from its start. */
    void renewHold() noexcept
    {
        readPosition = 0.0;
        wrapped = false;
    }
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
    bool clean = false;
    bool wrapped = false; // CLEAN's playback has been round the loop since it started
    int fadeLength = 0;
    float rateOfBlock = 48000.0f; // the sample rate setBlock was given
    void beginRecording() noexcept;
    void playClean (float& left, float& right) noexcept;
    /** The recording read band-limited at `position`, its indices round the loop. */
    void readLoop (double position, float& left, float& right) const noexcept;
    // The input just before a tape stop, for its first band-limited reads.
    std::array<float, SincKernel::taps> preRollL{}, preRollR{};

    // A pattern's hit: the tape stop's length in samples (0 when none plays) and how far it is.
    double tapeLength = 0.0;
    int tapePosition = 0;
    void processTapeStop (float& left, float& right) noexcept;
};

} // namespace korrin
