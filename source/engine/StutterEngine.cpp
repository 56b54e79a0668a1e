#include "StutterEngine.h"

#include "SCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

void HistoryRing::copyLast (int count, float* destL, float* destR, int skip) const noexcept
{
    const auto start = (historyWritePos - count - skip) & mask;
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

void StutterEngine::setBlock (float sampleRate, float amount, float rate, int fadeSamples, double gridDivision) noexcept
{
    onGrid = gridDivision > 0.0;
    sliceLength = onGrid ? (int) std::clamp (std::round (gridDivision), (double) minSlice, (double) maxSlice)
                         : sliceLengthFor (sampleRate, rate);
    repeatLimit = (int) (7.0f * amount);
    fadeLength = std::clamp (fadeSamples, 0, maxFade);
}

void StutterEngine::capture (const HistoryRing& history, int skip) noexcept
{
    history.copyLast (stutterLength, stutterBufL, stutterBufR, skip);
    if (fadeLength == 0)
    {
        fade = 0;
        return;
    }
    std::copy (prerollL, prerollL + fade, lastPrerollL);
    std::copy (prerollR, prerollR + fade, lastPrerollR);
    lastFade = fade;
    lastFadeStep = fadeStep;
    fade = std::min (fadeLength, stutterLength / 4);
    fadeStep = 1.0f / (float) (fade + 1);
    for (int k = 0; k < fade; ++k)
    {
        prerollL[k] = history.leftAt (stutterLength + fade - 1 - k + skip);
        prerollR[k] = history.rightAt (stutterLength + fade - 1 - k + skip);
    }
}

void StutterEngine::crossfadeLoopPoint (const HistoryRing& history, bool freeze, bool reverse, float& left, float& right) noexcept
{
    if (!reverse)
    {
        // The last `fade` samples of a pass fade into what led up to the next slice's start:
        // this slice's own preroll for a repeat, the live history for a fresh slice.
        const auto k = stutterPos - (stutterLength - fade);
        if (k < 0 || fade == 0)
            return;
        const auto w = sCurve ((float) (k + 1) * fadeStep);
        const auto repeats = freeze || stutterRepeats < repeatLimit;
        const auto toL = repeats ? prerollL[k] : history.leftAt (stutterLength);
        const auto toR = repeats ? prerollR[k] : history.rightAt (stutterLength);
        left += w * (toL - left);
        right += w * (toR - right);
        return;
    }
    // Reversed, a pass ends at its slice's start, and the first samples of the next pass fade
    // out of what came before that start: the preroll of the slice just played.
    const auto& fromL = freshSlice ? lastPrerollL : prerollL;
    const auto& fromR = freshSlice ? lastPrerollR : prerollR;
    const auto from = freshSlice ? lastFade : fade;
    if (!afterLoopPoint || stutterPos >= from)
        return;
    const auto w = sCurve ((float) (stutterPos + 1) * (freshSlice ? lastFadeStep : fadeStep));
    left = fromL[from - 1 - stutterPos] + w * (left - fromL[from - 1 - stutterPos]);
    right = fromR[from - 1 - stutterPos] + w * (right - fromR[from - 1 - stutterPos]);
}

void StutterEngine::process (const HistoryRing& history, bool freeze, bool reverse, float& left, float& right) noexcept
{
    jumped = false; // a loop point is crossfaded; only a recapture mid-slice jumps
    if (!stutterCaptured || stutterLength != sliceLength)
    {
        jumped = stutterCaptured;
        afterLoopPoint = false;
        stutterLength = sliceLength;
        // An event starts with this sample already in the history; on the grid, its slice
        // is the division that has just ended, which this sample does not belong to.
        capture (history, onGrid ? 1 : 0);
        stutterPos = 0;
        stutterRepeats = 0;
        stutterCaptured = true;
    }

    const auto i = reverse ? stutterLength - 1 - stutterPos : stutterPos;
    left = stutterBufL[i];
    right = stutterBufR[i];
    if (fadeLength > 0)
        crossfadeLoopPoint (history, freeze, reverse, left, right);

    if (++stutterPos < stutterLength)
        return;

    stutterPos = 0;
    afterLoopPoint = true;
    freshSlice = false;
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
        freshSlice = true;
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
    jumped = stretchCaptured && stretchReadPos == 0.0f;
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
