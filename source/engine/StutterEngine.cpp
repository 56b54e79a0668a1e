#include "StutterEngine.h"

#include <algorithm>
#include <cstring>

namespace korrin
{

void HistoryRing::copyLast (int count, float* destL, float* destR) const noexcept
{
    const auto start = (historyWritePos - count) & mask;
    const auto first = std::min (count, size - start);
    std::memcpy (destL, historyL + start, sizeof (float) * (size_t) first);
    std::memcpy (destR, historyR + start, sizeof (float) * (size_t) first);
    std::memcpy (destL + first, historyL, sizeof (float) * (size_t) (count - first));
    std::memcpy (destR + first, historyR, sizeof (float) * (size_t) (count - first));
}

int StutterEngine::sliceLengthFor (float sampleRate, float rate) noexcept
{
    auto s = (int) (sampleRate / std::max (rate, 0.5f));
    if (s < minSlice + 1)
        s = minSlice;
    if (s >= maxSlice)
        s = maxSlice;
    return s;
}

void StutterEngine::setBlock (float sampleRate, float amount, float rate) noexcept
{
    sliceLength = sliceLengthFor (sampleRate, rate);
    repeatLimit = (int) (7.0f * amount);
}

void StutterEngine::capture (const HistoryRing& history) noexcept
{
    history.copyLast (stutterLength, stutterBufL, stutterBufR);
}

void StutterEngine::process (const HistoryRing& history, bool freeze, bool reverse, float& left, float& right) noexcept
{
    if (!stutterCaptured || stutterLength != sliceLength)
    {
        stutterLength = sliceLength;
        capture (history);
        stutterPos = 0;
        stutterRepeats = 0;
        stutterCaptured = true;
    }

    const auto i = reverse ? stutterLength - 1 - stutterPos : stutterPos;
    left = stutterBufL[i];
    right = stutterBufR[i];

    if (++stutterPos < stutterLength)
        return;

    stutterPos = 0;
    if (freeze)
        return;

    if (stutterRepeats < repeatLimit)
    {
        ++stutterRepeats;
    }
    else
    {
        stutterRepeats = 0;
        capture (history);
    }
}

void StretcherEngine::start (float sampleRate) noexcept
{
    stretchLength = std::clamp ((int) (1.2f * sampleRate), 64, 65535);
    stretchWriteCount = 0;
    stretchCaptured = false;
    stretchReadPos = 0.0f;
}

void StretcherEngine::process (float& left, float& right) noexcept
{
    if (!stretchCaptured)
    {
        if (stretchWriteCount < stretchLength && stretchWriteCount < bufferSize)
        {
            stretchBufL[stretchWriteCount] = left;
            stretchBufR[stretchWriteCount] = right;
        }
        if (++stretchWriteCount >= stretchLength)
        {
            stretchCaptured = true;
            stretchReadPos = 0.0f;
        }
        return; // the input passes unchanged while recording
    }

    if (stretchLength <= 0)
        return;

    const auto i = ((int) stretchReadPos) % stretchLength;
    left = stretchBufL[i];
    right = stretchBufR[i];
    // Kept inside the capture so that a long freeze does not lose the float's fraction
    // and stall the read head; the index sequence is the same as without the wrap.
    stretchReadPos += speed;
    if (stretchReadPos >= (float) stretchLength)
        stretchReadPos -= (float) stretchLength;
}

void StretcherEngine::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        process (left[i], right[i]);
}

} // namespace korrin
