#include "StutterEngine.h"

#include "SCurve.h"
#include "TimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

void HistoryRing::allocate (double sampleRate)
{
    const auto newSize = powerOfTwoAtLeast (scaledLength (65536, timeScaleFor (sampleRate)));
    if (newSize == size)
        return;
    size = newSize;
    mask = size - 1;
    historyL.assign ((size_t) size, 0.0f);
    historyR.assign ((size_t) size, 0.0f);
    historyWritePos = 0;
}

void HistoryRing::copyLast (int count, float* destL, float* destR, int skip) const noexcept
{
    const auto start = (historyWritePos - count - skip) & mask;
    const auto first = std::min (count, size - start);
    std::memcpy (destL, historyL.data() + start, sizeof (float) * (size_t) first);
    std::memcpy (destR, historyR.data() + start, sizeof (float) * (size_t) first);
    std::memcpy (destL + first, historyL.data(), sizeof (float) * (size_t) (count - first));
    std::memcpy (destR + first, historyR.data(), sizeof (float) * (size_t) (count - first));
}

int StutterEngine::minSliceFor (float sampleRate) noexcept
{
    return scaledLength (1024, timeScaleFor (sampleRate));
}

int StutterEngine::maxSliceFor (float sampleRate) noexcept
{
    return scaledLength (32768, timeScaleFor (sampleRate));
}

void StutterEngine::allocate (double sampleRate)
{
    const auto size = (size_t) maxSliceFor ((float) sampleRate);
    if (stutterBufL.size() == size)
        return;
    stutterBufL.assign (size, 0.0f);
    stutterBufR.assign (size, 0.0f);
    stutterCaptured = false;
}

int StutterEngine::sliceLengthFor (float sampleRate, float rate) noexcept
{
    const auto shortest = minSliceFor (sampleRate), longest = maxSliceFor (sampleRate);
    auto s = (int) (sampleRate / std::max (rate, 0.5f));
    if (s < shortest + 1)
        s = shortest;
    if (s >= longest)
        s = longest;
    return s;
}

void StutterEngine::setBlock (const EngineSetup& setup) noexcept
{
    const auto sampleRate = setup.sampleRate;
    onGrid = setup.gridSpacing > 0.0;
    sliceLength = onGrid ? (int) std::clamp (std::round (setup.gridSpacing), (double) minSliceFor (sampleRate),
                                             (double) maxSliceFor (sampleRate))
                         : sliceLengthFor (sampleRate, setup.rate);
    repeatLimit = (int) (7.0f * setup.amount);
    fadeLength = std::clamp (setup.fadeLength, 0, maxFade);
}

void StutterEngine::capture (const HistoryRing& history, int skip) noexcept
{
    history.copyLast (stutterLength, stutterBufL.data(), stutterBufR.data(), skip);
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

void StutterEngine::process (float& left, float& right, EngineContext& context) noexcept
{
    const auto& history = context.history;
    const auto freeze = context.freeze, reverse = context.reverse;
    outputJumped = false; // a loop point is crossfaded; only a recapture mid-slice jumps
    if (!stutterCaptured || stutterLength != sliceLength)
    {
        outputJumped = stutterCaptured;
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
    left = stutterBufL[(size_t) i];
    right = stutterBufR[(size_t) i];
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

void StretcherEngine::allocate (double sampleRate)
{
    const auto size = (size_t) std::max (65535, (int) (1.2f * (float) sampleRate)) + 1;
    if (stretchBufL.size() == size)
        return;
    stretchBufL.assign (size, 0.0f);
    stretchBufR.assign (size, 0.0f);
    stretchLength = std::min (stretchLength, (int) size - 1);
    stretchWriteCount = 0;
    stretchCaptured = false;
}

void StretcherEngine::start (const EngineSetup& setup) noexcept
{
    stretchLength = std::clamp ((int) (1.2f * setup.sampleRate), 64, (int) stretchBufL.size() - 1);
    stretchWriteCount = 0;
    stretchCaptured = false;
    stretchReadPos = 0.0;
}

void StretcherEngine::process (float& left, float& right, EngineContext&) noexcept
{
    outputJumped = stretchCaptured && stretchReadPos == 0.0;
    if (!stretchCaptured)
    {
        if (stretchWriteCount < stretchLength && stretchWriteCount < (int) stretchBufL.size())
        {
            stretchBufL[(size_t) stretchWriteCount] = left;
            stretchBufR[(size_t) stretchWriteCount] = right;
        }
        if (++stretchWriteCount >= stretchLength)
        {
            stretchCaptured = true;
            stretchReadPos = 0.0;
        }
        return; // the input passes unchanged while recording
    }

    if (stretchLength <= 0)
        return;

    const auto i = (size_t) (((int) stretchReadPos) % stretchLength);
    left = stretchBufL[i];
    right = stretchBufR[i];
    // Kept inside the capture, so that hours of freeze keep the same precision; the index
    // sequence is the same as without the wrap.
    stretchReadPos += (double) speed;
    if (stretchReadPos >= (double) stretchLength)
        stretchReadPos -= (double) stretchLength;
}

void StretcherEngine::processBlock (float* left, float* right, int numSamples, EngineContext& context) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        process (left[i], right[i], context);
}

} // namespace korrin
