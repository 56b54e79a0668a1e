/*
 * Plays a loaded sample as a loop mixed into the input, reading between frames in steps of file
 * rate over processor rate. A block runs beginBlock(), then followSong() if wanted, addNext() per
 * sample while playsThisBlock(), and endBlock(). The lock is held across all of it, which keeps
 * the cached length and channel pointers valid.
 */
#include "SampleSlot.h"

#include <cmath>

namespace korrin
{

void SampleSlot::install (juce::AudioBuffer<float>&& decoded, double fileRate)
{
    juce::AudioBuffer<float> previous; // owns the old sample until the lock is released

    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        previous = std::move (sampleBuffer); // moves swap storage: nothing is freed here
        sampleBuffer = std::move (decoded);
        sampleFileRate = fileRate > 0.0 ? fileRate : 44100.0;
        samplePosition = 0.0;
    }

    samplePlaying.store (true);
    sampleLoaded.store (true);
}

void SampleSlot::clear()
{
    // Declared before the lock, so destroyed after it: the old sample is freed with the lock
    // already released.
    juce::AudioBuffer<float> previous;
    samplePlaying.store (false);
    sampleLoaded.store (false);
    const juce::SpinLock::ScopedLockType lock (sampleLock);
    previous = std::move (sampleBuffer);
    samplePosition = 0.0;
}

void SampleSlot::beginBlock (double processorRate) noexcept
{
    // When the loader holds the lock, this block goes without the sample instead of waiting.
    lockTaken = sampleLock.tryEnter();
    plays = false;
    if (!lockTaken || !sampleLoaded.load() || !samplePlaying.load())
        return; // the record is read only while the lock is held

    ratio = processorRate > 0.0 ? sampleFileRate / processorRate : 0.0;
    plays = sampleBuffer.getNumChannels() > 0 && sampleBuffer.getNumSamples() > 0 && ratio > 0.0;
    if (!plays)
        return;

    length = sampleBuffer.getNumSamples();
    const auto last = sampleBuffer.getNumChannels() - 1;
    channel0 = sampleBuffer.getReadPointer (0);
    channel1 = sampleBuffer.getReadPointer (last < 1 ? last : 1);
}

void SampleSlot::followSong (std::int64_t songSample) noexcept
{
    if (!plays)
        return;
    // fmod keeps the sign of a negative song position, so one loop is added: at length 100 and
    // ratio 1, -30 becomes 70.
    const auto loop = (double) length;
    auto p = std::fmod ((double) songSample * ratio, loop);
    p += p < 0.0 ? loop : 0.0;
    samplePosition = p < loop ? p : 0.0; // a rounding up to the loop's length
}

void SampleSlot::endBlock() noexcept
{
    // Exiting without having entered would release the loader's lock in mid-swap.
    if (lockTaken)
        sampleLock.exit();
    lockTaken = false;
    plays = false;
}

void SampleSlot::addNext (float& left, float& right, int hostChannels) noexcept
{
    // The last frame blends into frame 0: at length 100, 99.25 reads 0.75 of frame 99 and 0.25 of
    // frame 0.
    const auto p = samplePosition;
    const auto i0 = (int) p;
    const auto f = (float) (p - i0);
    const auto i1 = i0 + 1 < length ? i0 + 1 : 0;

    if (hostChannels >= 1)
        left += channel0[i0] + f * (channel0[i1] - channel0[i0]);
    if (hostChannels != 1)
        right += channel1[i0] + f * (channel1[i1] - channel1[i0]);

    // One step can span several loops of a very short sample: at length 2, 1 + 4 wraps twice, to
    // 1.
    auto next = p + ratio;
    while (next >= (double) length)
        next -= (double) length;
    samplePosition = next;
}

} // namespace korrin
