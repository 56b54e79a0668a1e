/*
 * Captures input at normal speed, then loops the capture at `speed` without interpolation. start()
 * arms a capture, process() fills it and switches to playback by itself once it is full.
 */
#include "StretcherEngine.h"

#include <algorithm>

namespace korrin
{

void StretcherEngine::allocate (double sampleRate)
{
    const auto size = (size_t) std::max (65535, (int) (1.2f * (float) sampleRate)) + 1;
    if (recordingL.size() == size)
        return;
    recordingL.assign (size, 0.0f);
    recordingR.assign (size, 0.0f);
    recordingLength = std::min (recordingLength, (int) size - 1);
    recorded = 0;
    recordingDone = false;
}

void StretcherEngine::start (const EngineSetup& setup) noexcept
{
    recordingLength = std::clamp ((int) (1.2f * setup.sampleRate), 64, (int) recordingL.size() - 1);
    recorded = 0;
    recordingDone = false;
    readPosition = 0.0;
}

void StretcherEngine::process (float& left, float& right, EngineContext&) noexcept
{
    outputJumped = recordingDone && readPosition == 0.0;
    if (!recordingDone)
    {
        // If eventEnded() follows a full capture and no start() comes, `recorded` is still at the
        // limit: nothing is overwritten, one input sample passes, and the old capture plays from
        // its beginning.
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

    // Before the first start() the length is 0; returning here passes the input and avoids a
    // modulo by zero.
    if (recordingLength <= 0)
        return;

    // Truncation repeats frames: from 0 at speed 0.145, frame 0 is output seven times before the
    // position reaches 1.015.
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
