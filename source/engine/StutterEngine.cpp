#include "StutterEngine.h"

#include "SCurve.h"
#include "TimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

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
    // Each buffer for its own length: rates up to 48 kHz share the slices' but not 4 s.
    const auto size = (size_t) maxSliceFor ((float) sampleRate);
    const auto hitSize = (size_t) std::ceil (longestHitSlice * sampleRate);
    if (sliceL.size() != size)
    {
        sliceL.assign (size, 0.0f);
        sliceR.assign (size, 0.0f);
        captured = false;
    }
    if (hitL.size() != hitSize)
    {
        hitL.assign (hitSize, 0.0f);
        hitR.assign (hitSize, 0.0f);
        hitSlice = 0;
    }
}

void StutterEngine::startHit (const EngineSetup& setup, HitShape shape, const HistoryRing& history) noexcept
{
    captured = false; // an event after the hit takes a slice of its own
    hitShape = shape;
    hitSlice = std::clamp (hitShape.sliceAt (0), 1, (int) hitL.size());
    hitPosition = 0;
    hitPass = 0;
    hitTime = 0;
    // The audio that led up to the hit, which each slice's end fades into, the latest first
    // (the hit's first sample is not in the history yet: the latest is the one before it).
    hitFadeLength = std::clamp (setup.fadeLength, 0, maxFade);
    for (int j = 0; j < hitFadeLength; ++j)
    {
        prerollL[j] = history.leftAt (j);
        prerollR[j] = history.rightAt (j);
    }
    setHitFade();
}

void StutterEngine::setHitFade() noexcept
{
    fade = std::min (hitFadeLength, hitSlice / 4);
    fadeStep = 1.0f / (float) (fade + 1);
}

void StutterEngine::processHit (float& left, float& right, bool reverse) noexcept
{
    const auto p = hitPosition;
    const auto liveL = left, liveR = right;
    if (hitTime < (int) hitL.size())
    {
        hitL[(size_t) hitTime] = left; // all it hears, the first slice's heard live
        hitR[(size_t) hitTime] = right;
    }
    if (hitPass > 0)
    {
        const auto i = (size_t) (reverse ? hitSlice - 1 - p : p);
        left = hitL[i];
        right = hitR[i];
    }
    if (fade > 0 && !reverse)
    {
        // The last samples of each pass, the live one's too, fade into what led up to the
        // hit's start, where the next pass begins.
        if (const auto k = p - (hitSlice - fade); k >= 0)
        {
            const auto w = sCurve ((float) (k + 1) * fadeStep);
            left += w * (prerollL[fade - 1 - k] - left);
            right += w * (prerollR[fade - 1 - k] - right);
        }
    }
    else if (fade > 0 && hitPass > 0 && p < fade)
    {
        // Reversed, each pass begins out of where the one before would have gone on: the
        // first out of the live input (a swept repeat may start it elsewhere than the live
        // pass ended), each later one out of what comes before the hit's start, read
        // backwards.
        const auto w = sCurve ((float) (p + 1) * fadeStep);
        const auto fromL = hitPass == 1 ? liveL : prerollL[p], fromR = hitPass == 1 ? liveR : prerollR[p];
        left = fromL + w * (left - fromL);
        right = fromR + w * (right - fromR);
    }
    ++hitTime;
    if (++hitPosition == hitSlice)
    {
        // The next slice takes the repeat where it starts: a sweep makes every slice whole,
        // each replaying the hit's start, never more than it has heard.
        hitPosition = 0;
        ++hitPass;
        hitSlice = std::clamp (hitShape.sliceAt (hitTime), 1, std::min (hitTime, (int) hitL.size()));
        setHitFade();
    }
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
    history.copyLast (capturedLength, sliceL.data(), sliceR.data(), skip);
    if (fadeLength == 0)
    {
        fade = 0;
        return;
    }
    std::copy (prerollL, prerollL + fade, lastPrerollL);
    std::copy (prerollR, prerollR + fade, lastPrerollR);
    lastFade = fade;
    lastFadeStep = fadeStep;
    fade = std::min (fadeLength, capturedLength / 4);
    fadeStep = 1.0f / (float) (fade + 1);
    for (int k = 0; k < fade; ++k)
    {
        prerollL[k] = history.leftAt (capturedLength + fade - 1 - k + skip);
        prerollR[k] = history.rightAt (capturedLength + fade - 1 - k + skip);
    }
}

void StutterEngine::crossfadeLoopPoint (const HistoryRing& history, bool freeze, bool reverse, float& left, float& right) noexcept
{
    if (!reverse)
    {
        // The last `fade` samples of a pass fade into what led up to the next slice's start:
        // this slice's own preroll for a repeat, the live history for a fresh slice.
        const auto k = position - (capturedLength - fade);
        if (k < 0 || fade == 0)
            return;
        const auto w = sCurve ((float) (k + 1) * fadeStep);
        const auto repeats = freeze || repeatsDone < repeatLimit;
        const auto toL = repeats ? prerollL[k] : history.leftAt (capturedLength);
        const auto toR = repeats ? prerollR[k] : history.rightAt (capturedLength);
        left += w * (toL - left);
        right += w * (toR - right);
        return;
    }
    // Reversed, a pass ends at its slice's start, and the first samples of the next pass fade
    // out of what came before that start: the preroll of the slice just played.
    const auto& fromL = freshSlice ? lastPrerollL : prerollL;
    const auto& fromR = freshSlice ? lastPrerollR : prerollR;
    const auto from = freshSlice ? lastFade : fade;
    if (!afterLoopPoint || position >= from)
        return;
    const auto w = sCurve ((float) (position + 1) * (freshSlice ? lastFadeStep : fadeStep));
    left = fromL[from - 1 - position] + w * (left - fromL[from - 1 - position]);
    right = fromR[from - 1 - position] + w * (right - fromR[from - 1 - position]);
}

void StutterEngine::process (float& left, float& right, EngineContext& context) noexcept
{
    if (hitSlice > 0)
    {
        outputJumped = false;
        processHit (left, right, context.reverse);
        return;
    }
    const auto& history = context.history;
    const auto freeze = context.freeze, reverse = context.reverse;
    outputJumped = false; // a loop point is crossfaded; only a recapture mid-slice jumps
    if (!captured || capturedLength != sliceLength)
    {
        outputJumped = captured;
        afterLoopPoint = false;
        capturedLength = sliceLength;
        // An event starts with this sample already in the history; on the grid, its slice
        // is the division that has just ended, which this sample does not belong to.
        capture (history, onGrid ? 1 : 0);
        position = 0;
        repeatsDone = 0;
        captured = true;
    }

    const auto i = reverse ? capturedLength - 1 - position : position;
    left = sliceL[(size_t) i];
    right = sliceR[(size_t) i];
    if (fadeLength > 0)
        crossfadeLoopPoint (history, freeze, reverse, left, right);

    if (++position < capturedLength)
        return;

    position = 0;
    afterLoopPoint = true;
    freshSlice = false;
    if (freeze)
        return;

    if (repeatsDone < repeatLimit)
    {
        ++repeatsDone;
    }
    else
    {
        repeatsDone = 0;
        capture (history);
        freshSlice = true;
    }
}

} // namespace korrin
