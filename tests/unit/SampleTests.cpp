/*
 * Drives a VexiloProcessor from the sample file to the analysis display, with real audio files
 * written into a throwaway folder and with buffers installed straight into the sample slot. The
 * loading tests check what loadSample returns and what it leaves in the slot. The playback tests
 * feed silence through the processor, so that the output is the loop alone, and compare it with
 * the loop's values or the slot's position. The tap tests push whole 1024-sample frames and
 * compare the spectrum bins with figures worked out by hand or by a reference transform.
 */
#include "support/AudioFiles.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <thread>

using namespace korrin;

namespace
{
struct TempFolder
{
    // Supplies a unique path and no file yet, so the constructor can make a directory there.
    juce::TemporaryFile dir;
    TempFolder() { dir.getFile().createDirectory(); }
    // Has to empty the folder here: the member's own destructor runs afterwards and deletes a
    // single file, which fails on a folder with contents.
    ~TempFolder() { dir.getFile().deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getFile().getChildFile (name); }
};

/** A format whose reader reports a sample rate of 0, as some broken files do. */
struct ZeroRateFormat : juce::AudioFormat
{
    ZeroRateFormat() : AudioFormat ("Zero", ".zero") {}
    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }
    using AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }
    // Accepts any stream without looking at it. The reader takes ownership of the stream, and the
    // caller owns the reader.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override
    {
        struct Reader : juce::AudioFormatReader
        {
            explicit Reader (juce::InputStream* s) : AudioFormatReader (s, "Zero")
            {
                sampleRate = 0.0;
                numChannels = 1;
                // Must be above zero, or the load would be refused as an empty file before the
                // rate mattered.
                lengthInSamples = 100;
                bitsPerSample = 32;
                usesFloatingPointData = true;
            }
            bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int n) override
            {
                // With usesFloatingPointData set, the int pointers really address floats. An entry
                // may be null when the caller doesn't want that channel.
                for (int ch = 0; ch < numDest; ++ch)
                    if (dest[ch] != nullptr)
                        std::fill_n (reinterpret_cast<float*> (dest[ch]) + offset, n, 0.25f);
                return true;
            }
        };
        return new Reader (in);
    }
};

// Returns the first output channel for silent input. `channels` sets the width of the host buffer
// and `block` how the samples are split into calls.
std::vector<float> outputOf (VexiloProcessor& p, int samples, int channels = 2, int block = 512)
{
    std::vector<std::vector<float>> silence ((size_t) channels, std::vector<float> ((size_t) samples, 0.0f));
    return test::process (p, silence, block)[0];
}
} // namespace

// Loads into a processor that was never prepared, so loading must not depend on prepareToPlay.
TEST (SampleLoading, EveryFormatLoads)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto tone = test::sine (441.0, 44100.0, 4410, 0.8f);
    std::vector<std::vector<float>> six;
    for (int ch = 0; ch < 6; ++ch)
        six.push_back (test::sine (100.0 * (ch + 1), 44100.0, 4410, 0.5f));

    struct Case
    {
        juce::File file;
        int channels;
        double rate;
        bool lossless;
    };
    // The rate and channel count are what the slot must report after loading: six channels come
    // back as two. The tone is always generated for 44100 Hz, so in the 22050 and 96000 files only
    // the declared rate differs, not the sample values.
    const Case cases[] = {
        { test::writeAudio (wav, temp.file ("mono16.wav"), { tone }, 44100, 16), 1, 44100, true },
        { test::writeAudio (wav, temp.file ("six24.wav"), six, 44100, 24), 2, 44100, true },
        { test::writeAudio (aiff, temp.file ("stereo16.aiff"), { tone, tone }, 22050, 16), 2, 22050, true },
        { test::writeAudio (flac, temp.file ("mono24.flac"), { tone }, 96000, 24), 1, 96000, true },
        { test::writeAudio (ogg, temp.file ("stereo.ogg"), { tone, tone }, 44100, 16), 2, 44100, false },
        { juce::File (KORRIN_TEST_DATA "/tone-stereo.opus"), 2, 48000, false },
        { juce::File (KORRIN_TEST_DATA "/tone-stereo.mp3"), 2, 24000, false }, // the encoder resampled
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.existsAsFile()) << c.file.getFullPathName();
        auto p = std::make_unique<VexiloProcessor>();
        EXPECT_EQ (p->loadSample (c.file), "") << c.file.getFileName();
        const auto& slot = p->getSampleSlot();
        EXPECT_TRUE (slot.sampleLoaded.load());
        EXPECT_TRUE (slot.samplePlaying.load());
        EXPECT_EQ (slot.sampleBuffer.getNumChannels(), c.channels) << c.file.getFileName();
        EXPECT_EQ (slot.sampleFileRate, c.rate) << c.file.getFileName();
        EXPECT_GT (slot.sampleBuffer.getNumSamples(), 1000) << c.file.getFileName();
        EXPECT_LE (slot.sampleBuffer.getMagnitude (0, slot.sampleBuffer.getNumSamples()), 1.0f);
        // The lower bound catches a decoder that yields silence of the right length; the upper one
        // above catches wrong scaling.
        EXPECT_GT (slot.sampleBuffer.getMagnitude (0, slot.sampleBuffer.getNumSamples()), 0.3f) << c.file.getFileName();
        EXPECT_EQ (p->getTailLengthSeconds(), 3600.0);
        if (c.lossless)
        {
            // Sample 100 may differ by one 16-bit step, 1/32768. Lossy formats are left out
            // because their values and start offset may shift.
            const auto expected = c.file.getFileName().startsWith ("six") ? six[0][100] : tone[100];
            EXPECT_NEAR (slot.sampleBuffer.getSample (0, 100), expected, 1.0 / 32768.0) << c.file.getFileName();
        }
    }
}

TEST (SampleLoading, SixChannelsKeepTheirFirstTwo)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    std::vector<std::vector<float>> six;
    // Channels hold 0.1, 0.2 up to 0.6, so each value names its channel. Averaging all six would
    // give 0.35 instead of 0.1.
    for (int ch = 0; ch < 6; ++ch)
        six.push_back (test::constant (100, 0.1f * (float) (ch + 1)));
    auto p = std::make_unique<VexiloProcessor>();
    ASSERT_EQ (p->loadSample (test::writeAudio (wav, temp.file ("six.wav"), six, 48000, 24)), "");
    EXPECT_NEAR (p->getSampleSlot().sampleBuffer.getSample (0, 50), 0.1f, 1e-6f);
    EXPECT_NEAR (p->getSampleSlot().sampleBuffer.getSample (1, 50), 0.2f, 1e-6f);
}

// The file is 32-bit float because integer formats can't store NaN or infinity. The 2000-sample
// loop passes the two bad samples many times within the 48000 samples checked.
TEST (SampleLoading, NonFiniteSamplesInAFloatFileNeverReachTheChain)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    auto samples = test::constant (2000, 0.25f);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[11] = std::numeric_limits<float>::infinity();
    auto p = test::makePrepared();
    test::setHost (*p, slot::gmix, 0.5f); // a feedback path that would keep a NaN forever
    ASSERT_EQ (p->loadSample (test::writeAudio (wav, temp.file ("bad.wav"), { samples }, 48000, 32)), "");

    const auto out = outputOf (*p, 48000);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    // Index 5 lies before the bad samples: 0.25 * 0.5 = 0.125.
    EXPECT_NEAR (out[5], 0.125f, 1e-6f); // half the loop, half the still empty delay
    const auto tail = test::rms (out, 40000, 48000);
    EXPECT_GT (tail, 0.1f); // still looping and echoing
    EXPECT_LT (tail, 1.0f);
}

// A refused load must leave the buffer, the position and the playback as they were.
TEST (SampleLoading, RefusalsNameTheProblemAndKeepTheSample)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    auto p = test::makePrepared();
    const auto good = test::writeAudio (wav, temp.file ("good.wav"), { test::constant (1000, 0.5f) }, 48000, 16);
    ASSERT_EQ (p->loadSample (good), "");
    // Moves the position off zero, so that a refusal which rewinds the loop would be noticed.
    outputOf (*p, 300);
    // Comparing the address later shows that the buffer was not even replaced by an equal copy.
    const auto* data = p->getSampleSlot().sampleBuffer.getReadPointer (0);
    const auto position = p->getSampleSlot().samplePosition;

    const auto text = temp.file ("notes.wav");
    text.replaceWithText ("this is not audio at all, just words in a file with a .wav name");
    // A proper WAV header with no samples after it, so the format is recognised and the refusal
    // has its own message.
    const auto empty = test::writeAudio (wav, temp.file ("empty.wav"), { std::vector<float>{} }, 48000, 16);
    const auto folder = temp.file ("folder.wav");
    folder.createDirectory();
    const auto missing = temp.file ("missing.wav");

    EXPECT_EQ (p->loadSample (text), "Unsupported format: notes.wav");
    EXPECT_EQ (p->loadSample (empty), "Empty file: empty.wav");
    // A folder counts as not found in spite of its .wav name. This message gives the full path,
    // while the two above give only the file name.
    EXPECT_EQ (p->loadSample (folder), "File not found: " + folder.getFullPathName());
    EXPECT_EQ (p->loadSample (missing), "File not found: " + missing.getFullPathName());
    EXPECT_EQ (p->loadSample (juce::File()), "File not found: ");

    EXPECT_EQ (p->getSampleSlot().sampleBuffer.getReadPointer (0), data);
    EXPECT_EQ (p->getSampleSlot().samplePosition, position);
    EXPECT_NEAR (outputOf (*p, 10)[5], 0.5f, 1e-4f); // still playing
}

TEST (SampleLoading, ZeroRateIsTreatedAs44100)
{
    TempFolder temp;
    auto p = std::make_unique<VexiloProcessor>();
    // The format manager takes ownership of the raw pointer.
    p->formatManager.registerFormat (new ZeroRateFormat(), false);
    const auto file = temp.file ("broken.zero");
    // The content is irrelevant, since the reader never reads its stream; the extension selects
    // the format.
    file.replaceWithText ("x");
    ASSERT_EQ (p->loadSample (file), "");
    EXPECT_EQ (p->getSampleSlot().sampleFileRate, 44100.0);
}

// The ten values all differ, so a skipped, repeated or interpolated sample shows at once. Output
// 27, for example, must be loop sample 7, which is 0.25.
TEST (SamplePlayback, TenSampleLoopAtEqualRates)
{
    auto p = test::makePrepared (48000.0);
    juce::AudioBuffer<float> loop (1, 10);
    for (int i = 0; i < 10; ++i)
        loop.setSample (0, i, 0.1f * (float) i - 0.45f);
    p->getSampleSlot().install (std::move (loop), 48000.0);

    // Blocks of 7 don't divide the loop of 10, so the wrap falls at changing places inside and
    // between blocks.
    const auto out = outputOf (*p, 1000, 2, 7);
    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], 0.1f * (float) (i % 10) - 0.45f) << i;
}

// The position has to advance 44100 / 48000 = 0.91875 source samples per output sample. Without
// that the tone would sound at about 1088 Hz. The loop holds 1000 whole cycles, so its ends join
// without a jump.
TEST (SamplePlayback, PlaysAtItsOwnRate)
{
    auto p = test::makePrepared (48000.0);
    juce::AudioBuffer<float> tone (1, 44100);
    const auto sine = test::sine (1000.0, 44100.0, 44100);
    tone.copyFrom (0, 0, sine.data(), 44100);
    p->getSampleSlot().install (std::move (tone), 44100.0);

    const auto out = outputOf (*p, 48000);
    EXPECT_NEAR (test::zeroCrossingFrequency (out, 48000.0, 0, 48000), 1000.0, 0.5);
}

// A downmix of the two channels would give -0.2 here, not 0.3. The second call shows that the
// other channel is still there once the host buffer has room for it.
TEST (SamplePlayback, MonoHostBufferGetsOnlyTheFirstChannel)
{
    auto p = test::makePrepared (48000.0);
    juce::AudioBuffer<float> stereo (2, 100);
    stereo.clear();
    stereo.applyGain (0.0f);
    for (int i = 0; i < 100; ++i)
    {
        stereo.setSample (0, i, 0.3f);
        stereo.setSample (1, i, -0.7f);
    }
    p->getSampleSlot().install (std::move (stereo), 48000.0);
    EXPECT_FLOAT_EQ (outputOf (*p, 50, 1)[10], 0.3f);
    const auto both = test::process (*p, { test::constant (50, 0.0f), test::constant (50, 0.0f) });
    EXPECT_NEAR (both[1][10], -0.7f, 1e-6f);
}

// The audio thread may only try the lock, never wait for it: the same thread holds it here, so
// waiting would hang the test.
TEST (SamplePlayback, BusyLockSilencesOneBlockAndKeepsThePosition)
{
    auto p = test::makePrepared (48000.0);
    p->getSampleSlot().install (juce::AudioBuffer<float> (1, 1000), 48000.0);
    outputOf (*p, 100, 2, 100);
    const auto position = p->getSampleSlot().samplePosition;

    // Relies on a lock that is not re-entrant. With a re-entrant one this thread would get in
    // again and the block would play.
    p->getSampleSlot().sampleLock.enter();
    EXPECT_EQ (test::peak (outputOf (*p, 64, 2, 64)), 0.0f);
    p->getSampleSlot().sampleLock.exit();
    EXPECT_EQ (p->getSampleSlot().samplePosition, position);
    outputOf (*p, 64, 2, 64);
    // At equal rates the position moves by one per sample, so playback resumes where it stopped,
    // without jumping over the silent block.
    EXPECT_EQ (p->getSampleSlot().samplePosition, position + 64);
}

// Saved state and preparation cover the parameters, not the loop: a new rate, a new block size and
// a restore must all leave the position at 123.
TEST (SamplePlayback, SurvivesPreparationReleaseAndRestore)
{
    auto p = test::makePrepared (48000.0);
    p->getSampleSlot().install (juce::AudioBuffer<float> (1, 1000), 48000.0);
    outputOf (*p, 123, 2, 123);
    juce::MemoryBlock state;
    p->getStateInformation (state);
    p->releaseResources();
    p->prepareToPlay (44100.0, 64);
    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p->getSampleSlot().samplePosition, 123.0);
    EXPECT_TRUE (p->getSampleSlot().samplePlaying.load());
}

// The loader swaps samples 200 times while this thread processes. A block may be silent or come
// from one file, but must not change in the middle.
TEST (SamplePlayback, LoadingWhileProcessingNeverTearsOrBlocks)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    // Each file holds one constant value, so every output sample shows which file played.
    std::vector<juce::File> files;
    // Multiples of 0.125 are exact in float and in 24 bits, which allows comparison with ==.
    // Lengths and rates differ per file, so a position or rate paired with the wrong buffer could
    // read past its end.
    for (int i = 1; i <= 4; ++i)
        files.push_back (test::writeAudio (wav, temp.file ("c" + juce::String (i) + ".wav"),
                                           { test::constant (2000 * i, 0.125f * (float) i) }, 48000 * i, 24));

    auto p = test::makePrepared (48000.0);
    std::atomic<bool> done{ false };
    std::thread loader (
        [&]
        {
            for (int round = 0; round < 200; ++round)
                EXPECT_EQ (p->loadSample (files[(size_t) round % files.size()]), "");
            done = true;
        });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int blocks = 0;
    // Keeps processing until the loader has finished, and for at least 100 blocks if it finishes
    // early.
    while (!done.load() || blocks < 100)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
        ++blocks;
        const auto first = buffer.getSample (0, 0);
        for (int i = 0; i < 256; ++i)
        {
            const auto v = buffer.getSample (0, i);
            ASSERT_TRUE (v == 0.0f || v == 0.125f || v == 0.25f || v == 0.375f || v == 0.5f) << v;
            ASSERT_EQ (v, first); // one sample per block, never a mix
        }
    }
    loader.join();
}

// A frame is complete at exactly 1024 samples, however the host splits them: 1023 leave the flag
// down and one more raises it.
TEST (AnalysisTaps, DcSilenceAndTiming)
{
    auto p = test::makePrepared();
    test::process (*p, { test::constant (1023, 0.0f), test::constant (1023, 0.0f) }, 100);
    EXPECT_FALSE (p->getTaps().spectrumReady.load());
    test::process (*p, { test::constant (1, 0.0f), test::constant (1, 0.0f) });
    EXPECT_TRUE (p->getTaps().spectrumReady.load());
    for (const auto& bin : p->getTaps().spectrumBins)
        ASSERT_EQ (bin.load(), 0.0f);

    test::process (*p, { test::constant (1024, 1.0f), test::constant (1024, 1.0f) }, 333);
    // The Hann window's weights add up to 511.5, so a constant 1 gives 511.5 / 1024 in bin 0. That
    // is about -6.03 dB, and (80 - 6.03) / 80 = 0.925.
    const auto bin0 = p->getTaps().spectrumBins[0].load();
    EXPECT_NEAR (bin0, (20.0f * std::log10 (511.5f / 1024.0f) + 80.0f) / 80.0f, 1e-3f);
    EXPECT_NEAR (bin0, 0.925f, 2e-3f);
    for (const auto& s : p->getTaps().scopeBuffer)
        ASSERT_EQ (s.load(), 1.0f);
}

// Bin spacing is 48000 / 1024 = 46.875 Hz, so the tone is 4687.5 Hz. The expected height is (80 -
// 52) / 80 = 0.35.
TEST (AnalysisTaps, SpectrumPeakSitsAtTheToneAndFollowsTheGain)
{
    auto p = test::makePrepared();
    test::setHost (*p, slot::gain, -40.0f);
    const auto x = test::sine (48000.0 / 1024.0 * 100.0, 48000.0, 2048, 1.0f); // exactly bin 100
    test::process (*p, { x, x }, 77);
    const auto& bins = p->getTaps().spectrumBins;
    // The bins are atomics, so the comparison has to load them itself.
    const auto peak = std::max_element (bins.begin(), bins.end(), [] (auto& a, auto& b) { return a.load() < b.load(); });
    EXPECT_EQ (peak - bins.begin(), 100);
    // A full-scale sine through the Hann window reads -12 dB; the -40 dB gain leaves -52 dB.
    EXPECT_NEAR (peak->load(), (-52.0f + 80.0f) / 80.0f, 0.01f);
}

TEST (AnalysisTaps, BinsFollowTheDecibelScaleFromBelowTheFloorToAboveFullScale)
{
    // Noise from far below -80 dB per bin to well above 0 dB, with a silent stretch and a
    // NaN: every bin must be the -80..0 dB mapping of the bin's magnitude, clamped to 0..1.
    for (const auto amplitude : { 1.0e-6f, 1.0e-3f, 0.05f, 1.0f, 50.0f, 1.0e4f, 0.0f })
    {
        SCOPED_TRACE (amplitude);
        auto x = test::noise (1024, 5, amplitude);
        std::fill (x.begin() + 100, x.begin() + 300, 0.0f); // silent stretch
        // A fresh instance per amplitude, so the 1024 samples fill exactly one frame with nothing
        // left over from the last round.
        AnalysisTaps taps;
        taps.pushBlock (x.data(), x.data(), 1024);
        ASSERT_TRUE (taps.spectrumReady.load());

        std::vector<float> data (2048, 0.0f);
        for (int i = 0; i < 1024; ++i)
            data[(size_t) i] = x[(size_t) i] * 0.5f * (1.0f - std::cos (2.0f * (float) M_PI * (float) i / 1023.0f));
        // The buffer is twice the frame length and is overwritten in place with magnitudes. The
        // transform itself is checked by FftMatchesADirectTransform, so this test is about window,
        // scale and limits.
        SpectrumFft().magnitudes (data.data());
        for (int k = 0; k < AnalysisTaps::numBins; ++k)
        {
            const auto a = data[(size_t) k] / 1024.0f;
            const auto expected =
                a > 0.0f ? std::clamp ((std::max (20.0f * std::log10 (a), -80.0f) + 80.0f) / 80.0f, 0.0f, 1.0f) : 0.0f;
            ASSERT_NEAR (taps.spectrumBins[(size_t) k].load(), expected, 2e-6f) << k;
        }
    }

    AnalysisTaps taps;
    auto bad = test::noise (1024, 6);
    // One NaN spreads to every bin of a transform; the display must then read 0 and not NaN.
    bad[512] = std::numeric_limits<float>::quiet_NaN();
    taps.pushBlock (bad.data(), bad.data(), 1024);
    for (const auto& bin : taps.spectrumBins)
        ASSERT_EQ (bin.load(), 0.0f);
}

TEST (AnalysisTaps, FftMatchesADirectTransform)
{
    SpectrumFft fft;
    const auto x = test::noise (1024, 11);
    std::vector<float> data (2048, 0.0f);
    std::copy (x.begin(), x.end(), data.begin());
    fft.magnitudes (data.data());
    // Covers DC, the middle bin 512 and, with 700, the upper half, where real input mirrors bin
    // 324.
    for (int k : { 0, 1, 17, 255, 511, 512, 700 })
    {
        std::complex<double> sum;
        for (int n = 0; n < 1024; ++n)
            sum += (double) x[(size_t) n] * std::polar (1.0, -2.0 * M_PI * k * n / 1024.0);
        EXPECT_NEAR (data[(size_t) k], std::abs (sum), 1e-3) << k;
    }
    // Beyond the 1024 magnitudes the rest of the buffer must be cleared, not left with transform
    // data.
    EXPECT_EQ (data[1500], 0.0f);
}
