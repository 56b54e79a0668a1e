/*
 * Decodes an audio file whole into the chain's sample slot and remembers which file it was, so
 * that a project can find it again. A recall left pending is picked up by handleAsyncUpdate, which
 * has recallSample compare the file with the saved identity before loadSample decodes it. Failures
 * travel as text, where an empty string means success; a failed recall becomes the notice that
 * takeNotice hands out. sampleStateLock guards the identity, the pending recall and the notice.
 */
#include "InputGuard.h"
#include "VexiloProcessor.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace
{
/** Whether `bytes` can be allocated right now; AudioBuffer cannot report a failed allocation. */
bool canAllocate (size_t bytes)
{
    if (void* probe = std::malloc (bytes))
    {
        std::free (probe);
        return true;
    }
    return false;
}
} // namespace

juce::String VexiloProcessor::loadSample (const juce::File& file)
{
    if (!file.existsAsFile())
        return "File not found: " + file.getFullPathName();

    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return "Unsupported format: " + file.getFileName();

    if (reader->lengthInSamples <= 0)
        return "Empty file: " + file.getFileName();

    // AudioBuffer counts its samples in an int, so the reader's 64-bit length must fit one before
    // the cast below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return "File too long to load: " + file.getFileName();

    const auto length = (int) reader->lengthInSamples;
    // At most two channels are kept: a six-channel file loads as its first two.
    const auto channels = reader->numChannels >= 2 ? 2 : 1;
    // The factors are widened to size_t before multiplying, so a long file cannot overflow an int.
    // A stereo file of 1,000,000 samples asks for 8,000,064 bytes.
    if (!canAllocate ((size_t) channels * (size_t) length * sizeof (float) + 64))
        return "Not enough memory to load: " + file.getFileName();

    juce::AudioBuffer<float> decoded (channels, length);
    // A new AudioBuffer's memory is not initialised; clearing it makes whatever the read does not
    // fill silent.
    decoded.clear();
    reader->read (&decoded, 0, length, 0, true, true);
    // The sample loops into the input, past the per-block guard: a float file's NaN or
    // infinities must not reach the chain either.
    for (int ch = 0; ch < channels; ++ch)
        korrin::guardSamples (decoded.getWritePointer (ch), length);

    // The 44100 fallback goes to the chain alone. The identity below keeps the rate as the reader
    // reports it, since recallSample compares it with the reader's again.
    chain.getSampleSlot().install (std::move (decoded), reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0);
    const juce::ScopedLock lock (sampleStateLock);
    loadedSample = { file.getFullPathName(), reader->lengthInSamples, reader->sampleRate };
    return {};
}

void VexiloProcessor::clearSample()
{
    chain.getSampleSlot().clear();
    const juce::ScopedLock lock (sampleStateLock);
    loadedSample = {};
}

void VexiloProcessor::addNotice (const juce::String& text)
{
    const juce::ScopedLock lock (sampleStateLock);
    // Only one notice is held, so a newer one replaces one not yet taken.
    notice = text;
}

juce::String VexiloProcessor::takeNotice()
{
    const juce::ScopedLock lock (sampleStateLock);
    return std::exchange (notice, {});
}

void VexiloProcessor::handleAsyncUpdate()
{
    std::optional<korrin::state::SampleIdentity> recall;
    {
        const juce::ScopedLock lock (sampleStateLock);
        // Taking the request out makes it run once. The lock is let go before the recall, so that
        // other threads do not wait on it while a file is decoded.
        recall = std::exchange (pendingRecall, std::nullopt);
    }
    if (!recall)
        return;
    if (const auto message = recallSample (*recall); message.isNotEmpty())
    {
        const juce::ScopedLock lock (sampleStateLock);
        notice = message;
    }
}

juce::String VexiloProcessor::recallSample (const korrin::state::SampleIdentity& sample)
{
    // Whatever fails, the slot is left empty rather than holding another file's sound.
    const auto fail = [this] (const juce::String& why)
    {
        clearSample();
        return why + " The sample slot is empty.";
    };
    if (!sample.isValid())
        return fail ("The project's sample file is not named in a form that reads.");

    const juce::File file (sample.path);
    if (!file.existsAsFile())
        return fail ("The project's sample is missing: " + sample.path + ".");

    {
        const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
        // Length and rate must match exactly: a file saved as 441,000 samples at 44100 is refused
        // once it is resampled to 48000. The scope closes this reader before loadSample opens its
        // own.
        if (reader == nullptr || reader->lengthInSamples != sample.length || reader->sampleRate != sample.sampleRate)
            return fail ("The project's sample has changed since it was saved: " + sample.path + ".");
    }
    // loadSample returns its errors before it installs anything, so the former sample would still
    // be in the slot if fail did not clear it.
    if (const auto error = loadSample (file); error.isNotEmpty())
        return fail (error + ".");
    return {};
}
