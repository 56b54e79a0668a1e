/*
 * Lets JUCE read Ogg Opus by connecting its InputStream to libopusfile through C callbacks.
 * createReaderFor opens the stream and gives it, with the decoder handle, to an OpusReader.
 * readSamples seeks if a request does not continue the previous one, then decodes interleaved
 * floats and spreads them over the caller's channel buffers. This depends on position matching the
 * place where the decoder will read next.
 */
#include "OpusAudioFormat.h"

#include <opusfile.h>

#include <vector>

namespace korrin
{
namespace
{
int readCallback (void* stream, unsigned char* buffer, int bytes)
{
    return static_cast<juce::InputStream*> (stream)->read (buffer, bytes);
}

int seekCallback (void* stream, opus_int64 offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (stream);
    juce::int64 target = offset;
    // SEEK_SET leaves the offset as it is; SEEK_END with -100 in a 1000-byte stream gives 900.
    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
        target += in->getTotalLength();
    return in->setPosition (target) ? 0 : -1;
}

opus_int64 tellCallback (void* stream)
{
    return static_cast<juce::InputStream*> (stream)->getPosition();
}

class OpusReader : public juce::AudioFormatReader
{
public:
    OpusReader (juce::InputStream* in, OggOpusFile* openedFile) : AudioFormatReader (in, "Opus file"), file (openedFile)
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) op_channel_count (file, -1);
        const auto total = op_pcm_total (file, -1);
        // op_pcm_total reports failure as a negative number, which becomes a length of 0.
        lengthInSamples = total > 0 ? total : 0;
    }

    // Runs before the base class destructor deletes the stream, so the decoder never outlives its
    // input.
    ~OpusReader() override { op_free (file); }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        if (startSampleInFile != position)
        {
            if (op_pcm_seek (file, startSampleInFile) != 0)
                return false;
            position = startSampleInFile;
        }

        const auto channels = (int) numChannels;
        while (numSamples > 0)
        {
            // Room for 120 ms at 48 kHz, the longest Opus packet, in every channel. After the
            // first call the resize allocates nothing.
            interleaved.resize ((size_t) (5760 * channels));
            const auto got = op_read_float (file, interleaved.data(), (int) interleaved.size(), nullptr);
            if (got <= 0)
                return false; // the caller has already cleared what was asked for

            // got counts samples per channel, not floats in the buffer.
            const auto use = std::min (got, numSamples);
            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;
                // JUCE passes int buffers even for float data; usesFloatingPointData tells it that
                // they hold floats.
                auto* dest = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;
                // Keeps the index within the frame; destination channels the file lacks are filled
                // with zeros.
                const auto source = std::min (ch, channels - 1);
                for (int i = 0; i < use; ++i)
                    dest[i] = ch < channels ? interleaved[(size_t) (i * channels + source)] : 0.0f;
            }

            position += got;
            numSamples -= use;
            startOffsetInDestBuffer += use;

            if (got > use) // decoded past the request: come back to it next time
            {
                // Reading 1000 samples from 0 in packets of 960 uses 40 of the second, so position
                // goes from 1920 back to 1000.
                position -= got - use;
                if (op_pcm_seek (file, position) != 0)
                    return false;
            }
        }
        return true;
    }

private:
    OggOpusFile* file;
    juce::int64 position = 0;
    std::vector<float> interleaved;
};
} // namespace

OpusAudioFormat::OpusAudioFormat() : AudioFormat ("Opus file", ".opus") {}

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
{
    // The null close callback leaves the stream's lifetime to the JUCE side.
    const OpusFileCallbacks callbacks{ readCallback, seekCallback, tellCallback, nullptr };
    int error = 0;
    auto* file = op_open_callbacks (in, &callbacks, nullptr, 0, &error);

    if (file == nullptr)
    {
        if (deleteStreamIfOpeningFails)
            delete in;
        return nullptr;
    }

    return new OpusReader (in, file);
}

} // namespace korrin
