#include "StretcherEngine.h"

#include <algorithm>
#include <cmath>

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

void StretcherEngine::startHit (const EngineSetup& setup, HitShape shape, const HistoryRing& history) noexcept
{
    tapeLength = std::max (1.0, std::min ((double) shape.hitSamples, (double) (longestTapeStop * setup.sampleRate)));
    tapePosition = 0;
    recordingDone = false;
    history.copyLast (SincKernel::taps, preRollL.data(), preRollR.data());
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
    if (clean)
    {
        // Band-limited, a kernel's reach behind the classic read, so that every sample it
        // takes is written (those before the stop come from the input just before it).
        const auto read = std::min (t - t * t / (2.0 * tapeLength), (double) recordingL.size() - 2.0) - SincKernel::after;
        const auto i = (int) std::floor (read);
        SincKernel::Weights w;
        SincKernel::get().weights ((float) (read - i), w);
        std::array<float, SincKernel::taps> l{}, r{};
        for (int k = 0; k < SincKernel::taps; ++k)
        {
            const auto j = i - SincKernel::before + k;
            l[(size_t) k] =
                j >= 0 ? recordingL[(size_t) j] : preRollL[(size_t) (SincKernel::taps + std::max (j, -SincKernel::taps))];
            r[(size_t) k] =
                j >= 0 ? recordingR[(size_t) j] : preRollR[(size_t) (SincKernel::taps + std::max (j, -SincKernel::taps))];
        }
        left = SincKernel::apply (l.data(), w);
        right = SincKernel::apply (r.data(), w);
        return;
    }
    const auto read = std::min (t - t * t / (2.0 * tapeLength), (double) recordingL.size() - 2.0);
    const auto i = (size_t) read;
    const auto frac = (float) (read - (double) i);
    const auto next = std::min (i + 1, (size_t) t); // at the start, the sample being written
    left = recordingL[i] + frac * (recordingL[next] - recordingL[i]);
    right = recordingR[i] + frac * (recordingR[next] - recordingR[i]);
}

void StretcherEngine::start (const EngineSetup& setup) noexcept
{
    rateOfBlock = setup.sampleRate;
    beginRecording();
}

void StretcherEngine::beginRecording() noexcept
{
    tapeLength = 0.0;
    recordingLength = std::clamp ((int) (1.2f * rateOfBlock), 64, longestRecording);
    recorded = 0;
    recordingDone = false;
    readPosition = 0.0;
    wrapped = false;
}

void StretcherEngine::process (float& left, float& right, EngineContext&) noexcept
{
    if (tapeLength > 0.0)
    {
        outputJumped = false;
        processTapeStop (left, right);
        return;
    }
    if (clean && !recordingDone && recordingLength == 0)
        beginRecording(); // asked to play with nothing recorded: it records first, as an event does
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
    if (clean)
    {
        playClean (left, right);
        return;
    }

    const auto i = (size_t) (((int) readPosition) % recordingLength);
    left = recordingL[i];
    right = recordingR[i];
    // Kept inside the capture, so that hours of freeze keep the same precision; the index
    // sequence is the same as without the wrap.
    readPosition += (double) speed;
    if (readPosition >= (double) recordingLength)
        readPosition -= (double) recordingLength;
}

void StretcherEngine::readLoop (double position, float& left, float& right) const noexcept
{
    const auto length = recordingLength;
    auto i = (int) position;
    i -= (double) i > position ? 1 : 0; // the floor, without a call to the C library
    if ((double) i == position && i >= 0 && i < length)
    {
        left = recordingL[(size_t) i]; // the kernel at a whole sample is that sample
        right = recordingR[(size_t) i];
        return;
    }
    SincKernel::Weights w;
    SincKernel::get().weights ((float) (position - i), w);
    const auto first = i - SincKernel::before;
    if (first >= 0 && first + SincKernel::taps <= length)
    {
        left = SincKernel::apply (&recordingL[(size_t) first], w);
        right = SincKernel::apply (&recordingR[(size_t) first], w);
        return;
    }
    // Round the loop, but before the first wrap, where nothing plays before the recording's
    // start, its first sample stands for what came before (the end would be a step).
    std::array<float, SincKernel::taps> l{}, r{};
    for (int k = 0; k < SincKernel::taps; ++k)
    {
        const auto index = wrapped ? first + k : std::max (first + k, 0);
        const auto j = (size_t) ((index % length + length) % length);
        l[(size_t) k] = recordingL[j];
        r[(size_t) k] = recordingR[j];
    }
    left = SincKernel::apply (l.data(), w);
    right = SincKernel::apply (r.data(), w);
}

void StretcherEngine::playClean (float& left, float& right) noexcept
{
    // The loop's wrap crossfades over SMOOTH: over its last `span` recorded samples the
    // start of the recording fades in, and the loop goes on from there, so that the wrap
    // joins two stretches of the recording that follow on.
    const auto length = (double) recordingLength;
    const auto span = std::min ((double) fadeLength * (double) speed, length * 0.5);
    readLoop (readPosition, left, right);
    if (span > 0.0 && readPosition > length - span)
    {
        const auto into = readPosition - (length - span);
        const auto angle = (float) (into / span) * 1.5707963f;
        float l = 0.0f, r = 0.0f;
        readLoop (into, l, r);
        const auto out = std::cos (angle), in = std::sin (angle);
        left = left * out + l * in;
        right = right * out + r * in;
    }
    readPosition += (double) speed;
    if (readPosition >= length)
    {
        readPosition = readPosition - length + span;
        wrapped = true;
    }
}

void StretcherEngine::processBlock (float* left, float* right, int numSamples, EngineContext& context) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        process (left[i], right[i], context);
}

} // namespace korrin
