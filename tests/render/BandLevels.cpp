// Compares two renders of the same material by level: overall and in octave bands, per
// channel. Prints both and exits non-zero when any band that is not silent differs by more
// than the tolerance.
//   korrin_band_levels REFERENCE.wav OTHER.wav [TOLERANCE_DB, default 0.1]
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// The two files are decoded whole into float buffers, and each channel of each is reduced to one
// overall level and ten band levels, which main compares pair by pair. The largest gap found
// becomes the exit code: 0 within the tolerance, 1 beyond it or when the files do not match in
// shape, 2 for bad usage or an unreadable file. Band levels come from averaged spectra and are
// relative figures, meaningful only against another file measured the same way.
constexpr int fftOrder = 13;
constexpr int fftSize = 1 << fftOrder;
constexpr int bandCount = 10; // octaves centred on 31.25 Hz ... 16 kHz
constexpr double silentDb = -90.0;

struct Levels
{
    double overallDb;
    std::vector<double> bandDb;
};

double toDb (double power)
{
    // The floor keeps log10 away from zero: digital silence reads -300 dB rather than minus
    // infinity, so two silent signals differ by 0 and not by NaN.
    return 10.0 * std::log10 (std::max (power, 1e-30));
}

/** Mean power per octave band over Hann-windowed frames, half overlapped. */
Levels levelsOf (const float* x, int length, double rate)
{
    juce::dsp::FFT fft (fftOrder);
    // The transform works in place and needs twice its size, so frame holds 16384 floats, of which
    // the first 8192 carry the windowed input.
    std::vector<float> window ((size_t) fftSize), frame (2 * (size_t) fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) fftSize);

    std::vector<double> power (bandCount, 0.0);
    int frames = 0;
    // Only whole frames count: 12288 samples give two, starting at 0 and 4096. Fewer than 8192
    // give none, and every band then reads the -300 dB floor.
    for (int start = 0; start + fftSize <= length; start += fftSize / 2, ++frames)
    {
        // The transform left its output here, so the upper half must be cleared again too.
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < fftSize; ++i)
            frame[(size_t) i] = x[start + i] * window[(size_t) i];
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int bin = 1; bin < fftSize / 2; ++bin)
        {
            const auto hz = bin * rate / fftSize;
            // Adding 0.5 before the floor puts the band edges half an octave either side of the
            // centre. 1000 Hz gives log2 (32) + 0.5 = 5.5, so band 5; 46.9 Hz gives 1.08, so band
            // 1. Bins under about 22 Hz or above about 22.6 kHz fall outside and are dropped.
            const auto band = (int) std::floor (std::log2 (hz / 31.25) + 0.5);
            if (band >= 0 && band < bandCount)
                power[(size_t) band] += (double) frame[(size_t) bin] * frame[(size_t) bin];
        }
    }
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) x[i] * x[i];

    Levels levels{ toDb (sum / std::max (length, 1)), {} };
    // Neither the window's loss nor the mirrored half of the spectrum is made up for: a full-scale
    // sine reads about -10.3 dB here but -3 dB overall. Both files carry the same offset, so it
    // cancels in the difference.
    for (auto p : power)
        levels.bandDb.push_back (toDb (p / std::max (frames, 1) / ((double) fftSize * fftSize)));
    return levels;
}

bool read (const char* path, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return false;
    }
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: korrin_band_levels REFERENCE.wav OTHER.wav [TOLERANCE_DB]\n");
        return 2;
    }
    const auto tolerance = argc > 3 ? std::atof (argv[3]) : 0.1;
    juce::AudioBuffer<float> a, b;
    double rateA = 0, rateB = 0;
    if (!read (argv[1], a, rateA) || !read (argv[2], b, rateB))
        return 2;
    // Past this point one channel index and one sample index serve both buffers, which the equal
    // shapes guarantee.
    if (rateA != rateB || a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
    {
        std::fprintf (stderr, "the files differ in rate, channels or length\n");
        return 1;
    }

    double worst = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        const auto la = levelsOf (a.getReadPointer (ch), a.getNumSamples(), rateA);
        const auto lb = levelsOf (b.getReadPointer (ch), b.getNumSamples(), rateB);
        std::printf ("channel %d: overall %.2f / %.2f dBFS\n", ch + 1, la.overallDb, lb.overallDb);
        worst = std::max (worst, std::abs (la.overallDb - lb.overallDb));
        for (int band = 0; band < bandCount; ++band)
        {
            const auto da = la.bandDb[(size_t) band], db = lb.bandDb[(size_t) band];
            std::printf ("  %7.1f Hz  %8.2f / %8.2f dB\n", 31.25 * std::pow (2.0, band), da, db);
            // The louder of the two decides, so a band that vanished from one file still counts,
            // while noise below -90 dB in both does not.
            if (std::max (da, db) > silentDb)
                worst = std::max (worst, std::abs (da - db));
        }
    }
    // Printed for information only; the exit code depends on levels alone.
    float sampleDifference = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            sampleDifference = std::max (sampleDifference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    std::printf ("largest sample difference: %.3g\n", (double) sampleDifference);
    std::printf ("largest level difference: %.4f dB (tolerance %.2f dB)\n", worst, tolerance);
    return worst <= tolerance ? 0 : 1;
}
