#include "StretcherEngine.h"

#include <algorithm>

namespace korrin
{

void StretcherEngine::allocate (double sampleRate)
{
    // A tape stop of 4 s reads at most 2 s of what it records; an event records 1.2 s.
    longestRecording = std::max (65535, (int) (1.2f * (float) sampleRate));
    const auto size = (size_t) std::max (longestRecording, (int) (0.5f * longestTapeStop * (float) sampleRate)) + 2;
    if (recordingL.size() == size)
        return;
    recordingL.assign (size, 0.0f);
    recordingR.assign (size, 0.0f);
    recordingLength = std::min (recordingLength, (int) size - 1);
    recorded = 0;
    recordingDone = false;
}

void StretcherEngine::startHit (const EngineSetup& setup, HitShape shape, const HistoryRing&) noexcept
{
    tapeLength = std::max (1.0, std::min ((double) shape.hitSamples, (double) (longestTapeStop * setup.sampleRate)));
    tapePosition = 0;
    recordingDone = false;
}

void StretcherEngine::processTapeStop (float& left, float& right) noexcept
{
    // Speed 1 - t / L: the read point is t - t^2 / (2L) behind the start, never past what is
    // recorded (at most L / 2, the buffer's size).
    const auto t = (double) tapePosition;
    if (tapePosition < (int) recordingL.size())
    {
        recordingL[(size_t) tapePosition] = left;
        recordingR[(size_t) tapePosition] = right;
    }
    if (t >= tapeLength)
    {
        left = right = 0.0f; // stopped
        return;
    }
    ++tapePosition;
    const auto read = std::min (t - t * t / (2.0 * tapeLength), (double) recordingL.size() - 2.0);
    const auto i = (size_t) read;
    const auto frac = (float) (read - (double) i);
    const auto next = std::min (i + 1, (size_t) t); // at the start, the sample being written
    left = recordingL[i] + frac * (recordingL[next] - recordingL[i]);
    right = recordingR[i] + frac * (recordingR[next] - recordingR[i]);
}

void StretcherEngine::start (const EngineSetup& setup) noexcept
{
    tapeLength = 0.0;
    recordingLength = std::clamp ((int) (1.2f * setup.sampleRate), 64, longestRecording);
    recorded = 0;
    recordingDone = false;
    readPosition = 0.0;
}

void StretcherEngine::process (float& left, float& right, EngineContext&) noexcept
{
    if (tapeLength > 0.0)
    {
        outputJumped = false;
        processTapeStop (left, right);
        return;
    }
    outputJumped = recordingDone && readPosition == 0.0;
    if (!recordingDone)
    {
        if (recorded < recordingLength && recorded < (int) recordingL.size())
        {
            recordingL[(size_t) recorded] = left;
            recordingR[(size_t) recorded] = right;
        }
        if (++recorded >= recordingLength)
        {
            recordingDone = true;
            readPosition = 0.0;
        }
        return; // the input passes unchanged while recording
    }

    if (recordingLength <= 0)
        return;

    const auto i = (size_t) (((int) readPosition) % recordingLength);
    left = recordingL[i];
    right = recordingR[i];
    // Kept inside the capture, so that hours of freeze keep the same precision; the index
    // sequence is the same as without the wrap.
    readPosition += (double) speed;
    if (readPosition >= (double) recordingLength)
        readPosition -= (double) recordingLength;
}

void StretcherEngine::processBlock (float* left, float* right, int numSamples, EngineContext& context) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        process (left[i], right[i], context);
}

} // namespace korrin
