// The same sound at every buffer size and sample rate, as a mixing engineer would try it: a
// modulated filter that cannot blow up, times in seconds, pitch in tune, nothing stale and
// controls without clicks.
#include "MetaFilter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <functional>

using namespace korrin;

namespace
{
double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-30));
}

/** Largest difference between two signals, in dB of `reference`'s peak. */
double differenceDb (const std::vector<float>& x, const std::vector<float>& reference)
{
    float worst = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - reference[i]));
    return toDb (worst / test::peak (reference));
}

/** A control change at a sample, made before the block that holds it. */
struct Change
{
    int sample, slot;
    float value;
};

/** `input` (both channels) through a processor in blocks of `blockSize`, with `changes` made
    at the start of the block that holds their sample. Returns the left channel. */
std::vector<float> run (VexiloProcessor& p, const std::vector<float>& input, int blockSize,
                        const std::vector<Change>& changes = {})
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, (int) input.size() - start);
        for (const auto& c : changes)
            if (c.sample >= start && c.sample < start + n)
                p.setPluginParameter (c.slot, c.value);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        p.processBlock (buffer, none);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + start);
    }
    return output;
}

/** A processor prepared at `rate`, its slots set as the window sets them. */
std::unique_ptr<VexiloProcessor> makeWith (double rate, const std::vector<std::pair<int, float>>& settings)
{
    auto p = test::makePrepared (rate);
    for (const auto& [slot, value] : settings)
        p->setPluginParameter (slot, value);
    return p;
}
} // namespace

TEST (SameSound, ModulatedFilterIsSafeAndTheSameAtEveryBlockSize)
{
    // Seeded noise peaking at -20 dBFS; the cutoff swings from 20 Hz to the top ten times a
    // second at Q 10, at 44.1, 48 and 96 kHz (the grid is 29 samples at 44.1 kHz).
    const auto input = test::noise (96000, 11, 0.1f);
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto q : { 10.0f, 0.707f })
        {
            std::vector<float> reference;
            for (const int block : { 1, 64, 512, 2048, 4096 })
            {
                auto p = makeWith (rate, { { slot::filterOn, 1.0f },
                                           { slot::mfreq, 10000.0f },
                                           { slot::mres, q },
                                           { slot::mdepth, 1.0f },
                                           { slot::mlfo, 10.0f } });
                const auto out = run (*p, input, block);
                // At most the still filter's own gain at Q 10 (20 dB) over the input's peak.
                EXPECT_LE (toDb (test::peak (out)), 1.0) << rate << " Hz, Q " << q << ", blocks of " << block;
                if (reference.empty())
                    reference = out;
                else
                    EXPECT_LE (differenceDb (out, reference), -100.0) << rate << " Hz, Q " << q << ", blocks of " << block;
            }
        }
}

namespace
{
/** Where the input repeats: the smallest lag at which `length` samples from `from` come
    back exactly, up to `maxLag`; 0 when none does. */
int repeatLag (const std::vector<float>& x, int from, int length, int maxLag)
{
    for (int lag = 1; lag <= maxLag && from + lag + length <= (int) x.size(); ++lag)
    {
        int i = 0;
        while (i < length && x[(size_t) (from + i)] == x[(size_t) (from + lag + i)])
            ++i;
        if (i == length)
            return lag;
    }
    return 0;
}

struct ScatterCounts
{
    double boostsPerSecond, flipsPerSecond;
};

/** SCATTER held by freeze at AMOUNT 1 and RATE 1 on a steady 0.1: a flip makes a sample
    negative, a burst makes it larger. */
ScatterCounts scatterCounts (double rate)
{
    auto p = makeWith (rate, { { slot::mode, 5.0f }, { slot::amount, 1.0f }, { slot::rate, 1.0f }, { slot::freeze, 1.0f } });
    const auto seconds = 2;
    const auto out = run (*p, test::constant ((int) rate * seconds, 0.1f), 512);
    int boosts = 0, flips = 0;
    for (auto v : out)
    {
        flips += v < 0.0f;
        boosts += std::abs (v) > 0.1001f;
    }
    return { boosts / (double) seconds, flips / (double) seconds };
}
} // namespace

TEST (SameSound, TimesAreInSecondsAtEveryRate)
{
    const auto reference = scatterCounts (48000.0);
    for (const auto rate : { 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        const auto second = (int) rate;
        const auto noise = test::noise (4 * second, 5);

        // A frozen STUTTER at RATE 1 loops its longest slice: 0.683 s.
        auto stutter = makeWith (rate, { { slot::rate, 1.0f } });
        const auto looped = run (*stutter, noise, 512, { { second, slot::freeze, 1.0f } });
        const auto lag = repeatLag (looped, second + 1000, 2000, 2 * second);
        EXPECT_NEAR (lag / rate, 32768.0 / 48000.0, 0.0005) << rate;

        // STRETCHER records 1.2 s (passing it through) before it plays back.
        auto stretcher = test::makePrepared (rate);
        stretcher->pressEngineButton (stretcherEngine, true);
        const auto stretched = run (*stretcher, noise, 512);
        int recorded = 0;
        while (recorded < (int) noise.size() && stretched[(size_t) recorded] == noise[(size_t) recorded])
            ++recorded;
        EXPECT_NEAR (recorded / rate, 1.2, 0.0005) << rate;

        const auto counts = scatterCounts (rate);
        EXPECT_NEAR (counts.boostsPerSecond / reference.boostsPerSecond, 1.0, 0.1) << rate;
        EXPECT_NEAR (counts.flipsPerSecond / reference.flipsPerSecond, 1.0, 0.1) << rate;
    }
}

namespace
{
/** How far in cents the line nearest `expected` Hz in x[from..from+length) lies from it,
    within +-5 cents: a golden-section search for the peak of a Hann-windowed DFT. */
double centsOff (const std::vector<float>& x, double rate, double expected, int from, int length)
{
    std::vector<double> window ((size_t) length);
    for (int i = 0; i < length; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
    const auto level = [&] (double cents)
    {
        const auto w = 2.0 * juce::MathConstants<double>::pi * expected * std::exp2 (cents / 1200.0) / rate;
        const auto step = std::polar (1.0, -w);
        std::complex<double> z = 1.0, sum;
        for (int i = 0; i < length; ++i)
        {
            sum += window[(size_t) i] * (double) x[(size_t) (from + i)] * z;
            z *= step;
        }
        return std::abs (sum);
    };
    constexpr auto golden = 0.6180339887498949;
    auto lo = -5.0, hi = 5.0;
    auto a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    auto la = level (a), lb = level (b);
    for (int i = 0; i < 24; ++i)
    {
        if (la < lb)
            lo = a, a = b, la = lb, b = lo + golden * (hi - lo), lb = level (b);
        else
            hi = b, b = a, lb = la, a = hi - golden * (hi - lo), la = level (a);
    }
    return 0.5 * (lo + hi);
}

/** The worst pitch error in cents over a minute, in half-second windows every five seconds. */
double worstCentsOverAMinute (const std::vector<float>& y, double expected)
{
    double worst = 0.0;
    for (int second = 1; second < 60; second += 5)
        worst = std::max (worst, std::abs (centsOff (y, 48000.0, expected, second * 48000, 24000)));
    return worst;
}

/** A sine of amplitude 0.5 from a rotating phasor in double (a minute of std::sin calls
    per case would take seconds), renormalised every block. */
void steadySine (std::vector<float>& x, double frequency, double rate)
{
    const auto length = (int) x.size();
    const auto step = std::polar (1.0, 2.0 * juce::MathConstants<double>::pi * frequency / rate);
    std::complex<double> z = 1.0;
    for (int i = 0; i < length; ++i)
    {
        x[(size_t) i] = (float) (0.5 * z.imag());
        z *= step;
        if ((i & 1023) == 0)
            z /= std::abs (z);
    }
}

/** A tone near 440 Hz whose grains, restarting every `restartSpacing` samples, start in
    phase with each other at this ratio, so that a shifter that reads at exactly the ratio
    gives one steady tone: the frequency shift times the spacing is a whole number of cycles. */
double phaseAlignedTone (double rate, int restartSpacing, double ratio)
{
    if (ratio == 1.0)
        return 440.0;
    const auto g = rate / restartSpacing, shift = std::abs (ratio - 1.0);
    return g * std::max (1.0, std::round (440.0 * shift / g)) / shift;
}
} // namespace

TEST (SameSound, InTuneOverAMinute)
{
    constexpr double rate = 48000.0;
    constexpr int length = 60 * (int) rate + 48000;
    double worstShifter = 0.0, worstGrains = 0.0;
    auto shifter = std::make_unique<PitchShifter>();
    auto grains = std::make_unique<GrainDelay>();
    std::vector<float> shifted ((size_t) length), grained ((size_t) length);
    const std::vector<float> wetOnly (512, 1.0f);
    for (int semitones = -12; semitones <= 12; ++semitones)
    {
        const auto ratio = (float) std::exp2 (semitones / 12.0);
        shifter->prepare (rate);
        grains->prepare (rate);
        // The shifter's heads restart every half window between them; grains start every half grain.
        const auto shifterTone = phaseAlignedTone (rate, shifter->windowLength / 2, (double) ratio);
        const auto grainTone = phaseAlignedTone (rate, grains->grainLength / 2, (double) ratio);
        steadySine (shifted, shifterTone, rate);
        steadySine (grained, grainTone, rate);
        juce::Random random (1);
        for (auto& v : shifted)
            v = shifter->process (v, ratio);
        for (int start = 0; start < length; start += 512)
            grains->processBlock (grained.data() + start, std::min (512, length - start), 12000.0f, 0.0f, ratio, 0.0f,
                                  wetOnly.data(), SprayDraws{ &random });
        const auto s = worstCentsOverAMinute (shifted, shifterTone * (double) ratio);
        const auto g = worstCentsOverAMinute (grained, grainTone * (double) ratio);
        EXPECT_LE (s, 1.0) << "PITCH " << semitones;
        EXPECT_LE (g, 1.0) << "GRAIN PITCH " << semitones;
        worstShifter = std::max (worstShifter, s);
        worstGrains = std::max (worstGrains, g);
    }

    // STRETCHER plays 1.2 s of a 2 kHz tone back at its speed, sample and hold.
    double worstStretch = 0.0;
    for (const auto rateKnob : { 0.1f, 0.5f, 1.0f, 4.0f, 10.0f })
    {
        StretcherEngine stretcher;
        stretcher.allocate (rate);
        EngineSetup setup;
        setup.sampleRate = (float) rate;
        setup.rate = rateKnob;
        stretcher.start (setup);
        stretcher.setBlock (setup);
        HistoryRing unused;
        RandomStream random (1);
        EngineContext context{ unused, false, false, random };
        std::vector<float> high (60 * (int) rate + 48000 + 57600), played;
        steadySine (high, 2000.0, rate);
        for (auto v : high)
        {
            auto l = v, r = v;
            stretcher.process (l, r, context);
            if (stretcher.hasRecording())
                played.push_back (l);
        }
        const auto s = worstCentsOverAMinute (played, 2000.0 * (double) stretcher.playbackSpeed());
        EXPECT_LE (s, 1.0) << "STRETCHER at RATE " << rateKnob;
        worstStretch = std::max (worstStretch, s);
    }
    std::printf ("worst over a minute: PITCH %.3f cents, GRAIN PITCH %.3f cents, STRETCHER %.3f cents\n", worstShifter,
                 worstGrains, worstStretch);
}

TEST (SameSound, AStageSwitchedBackOnNeverReplaysWhatItHeardBefore)
{
    // 440 Hz for a second, then silence; the stage goes off at 0.5 s and on again at 2 s.
    constexpr int second = 48000;
    auto input = test::sine (440.0, 48000.0, 3 * second);
    std::fill (input.begin() + second, input.end(), 0.0f);
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        int slot;
        float off, on;
    };
    const Case cases[] = {
        { "GRAIN MIX", { { slot::gmix, 0.5f }, { slot::gfb, 0.6f } }, slot::gmix, 0.0f, 0.5f },
        { "PITCH", { { slot::pitch, 7.0f } }, slot::pitch, 0.0f, 7.0f },
        { "FILTER", { { slot::filterOn, 1.0f }, { slot::mfreq, 440.0f }, { slot::mres, 10.0f } }, slot::filterOn, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
        for (const int block : { 64, 512 })
        {
            auto p = makeWith (48000.0, c.settings);
            const auto out = run (*p, input, block, { { second / 2, c.slot, c.off }, { 2 * second, c.slot, c.on } });
            EXPECT_GT (test::peak (out, second / 4, second / 2), 0.1f) << c.name; // it was heard
            const auto old = std::count_if (out.begin() + 2 * second, out.end(), [] (float v) { return v != 0.0f; });
            EXPECT_EQ (old, 0) << c.name << ", blocks of " << block;
        }
}

namespace
{
/** The largest spectral line above 6 kHz in dB below the largest line of all, in the 4096
    samples around sample `at` (short enough that one click stands out of the tone). */
double highLinesDbc (const std::vector<float>& signal, int at)
{
    const std::vector<float> x (signal.begin() + at - 2048, signal.begin() + at + 2048);
    const auto lines = test::kaiserSpectrum (x);
    const auto hz = 48000.0 / (2.0 * (double) lines.size());
    double top = 0.0, high = 0.0;
    for (size_t k = 1; k < lines.size(); ++k)
    {
        top = std::max (top, (double) lines[k]);
        if ((double) k * hz >= 6000.0)
            high = std::max (high, (double) lines[k]);
    }
    return toDb (high / top);
}
} // namespace

TEST (SameSound, ControlJumpsGlideWithoutClicks)
{
    // A jump of each control halfway through 65536 samples of a 220 Hz sine at -10 dBFS.
    constexpr int length = 65536;
    const auto tone = test::sine (220.0, 48000.0, length, 0.316f);
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        std::vector<std::pair<int, float>> jump;
    };
    const auto filter = std::pair{ slot::filterOn, 1.0f };
    const Case cases[] = {
        { "CUTOFF 500 to 4000 Hz", { filter, { slot::mfreq, 500.0f } }, { { slot::mfreq, 4000.0f } } },
        { "RESONANCE 0.707 to 8", { filter, { slot::mfreq, 700.0f } }, { { slot::mres, 8.0f } } },
        { "MODE low-pass to high-pass", { filter, { slot::mfreq, 300.0f } }, { { slot::mtype, 0.5f } } },
        { "MODE to band-pass", { filter, { slot::mfreq, 300.0f } }, { { slot::mtype, 1.0f } } },
        { "FILTER on", { { slot::mfreq, 500.0f } }, { filter } },
        { "FILTER off", { filter, { slot::mfreq, 500.0f } }, { { slot::filterOn, 0.0f } } },
        { "PITCH 0 to 0.06", {}, { { slot::pitch, 0.06f } } },
        { "PITCH 0 to 7", {}, { { slot::pitch, 7.0f } } },
        { "PITCH 7 to 5", { { slot::pitch, 7.0f } }, { { slot::pitch, 5.0f } } },
        { "GRAIN PITCH 0 to 5", { { slot::gmix, 0.5f } }, { { slot::gpitch, 5.0f } } },
        { "GRAIN MIX 0 to 0.3", {}, { { slot::gmix, 0.3f } } },
        { "GRAIN MIX 0.3 to 0", { { slot::gmix, 0.3f } }, { { slot::gmix, 0.0f } } },
        { "four widths 0.5 to 1",
          {},
          { { slot::swid1, 1.0f }, { slot::swid1 + 1, 1.0f }, { slot::swid1 + 2, 1.0f }, { slot::swid1 + 3, 1.0f } } },
    };
    // The measure hears a click: the tone halved at once, halfway.
    auto stepped = tone;
    for (int i = length / 2; i < length; ++i)
        stepped[(size_t) i] *= 0.5f;
    const auto click = highLinesDbc (stepped, length / 2);
    EXPECT_GT (click, -60.0);
    std::printf ("the tone halved at once: %.1f dBc above 6 kHz\n", click);

    for (const auto& c : cases)
    {
        auto p = makeWith (48000.0, c.settings);
        run (*p, tone, 512); // settled
        std::vector<Change> changes;
        for (const auto& [slot, value] : c.jump)
            changes.push_back ({ length / 2, slot, value });
        // Centred on the 20 ms glide that starts with the block of the jump.
        const auto dbc = highLinesDbc (run (*p, tone, 512, changes), length / 2 + 480);
        EXPECT_LE (dbc, -60.0) << c.name;
        std::printf ("%s: %.1f dBc above 6 kHz\n", c.name, dbc);
    }
}

namespace
{
/** The largest output peak of the still filter on `input` over cutoffs from 20 Hz up. */
float stillPeak (const std::vector<float>& input, double rate, float q, float mode)
{
    float loudest = 0.0f;
    for (float cutoff = 20.0f; cutoff <= 20000.0f; cutoff *= 1.25f)
    {
        MetaFilter f;
        f.prepare (rate);
        f.setBlock ({ cutoff, q, 0.5f, 0.0f, mode, 0.0f }, true, true);
        auto l = input, r = input;
        f.process (l.data(), r.data(), (int) l.size(), nullptr, 0.0f);
        loudest = std::max (loudest, test::peak (l));
    }
    return loudest;
}
} // namespace

TEST (SameSound, TheFilterStaysWithinItsOwnGainWhateverTheHostDoes)
{
    // Rates from 8 to 384 kHz, a preparation at another rate first, the cutoff thrown between
    // 20 Hz and 20 kHz every block, the resonance at its limits (20 from a restored state),
    // full LFO depth and the envelope at full on a loud input.
    const auto input = test::noise (48000, 21, 0.1f);
    for (const auto rate : { 8000.0, 44100.0, 384000.0 })
        for (const auto q : { 0.1f, 10.0f, 20.0f })
            for (const auto mode : { 0.0f, 0.5f, 1.0f })
            {
                auto p = test::makePrepared (rate == 8000.0 ? 96000.0 : 8000.0);
                p->prepareToPlay (rate, 512);
                for (const auto& [slot, value] : std::vector<std::pair<int, float>>{ { slot::filterOn, 1.0f },
                                                                                     { slot::mres, q },
                                                                                     { slot::mtype, mode },
                                                                                     { slot::mdepth, 1.0f },
                                                                                     { slot::mlfo, 10.0f },
                                                                                     { slot::menv, 1.0f } })
                    p->setPluginParameter (slot, value);
                std::vector<Change> throws;
                for (int start = 0, n = 0; start < (int) input.size(); start += 256, ++n)
                    throws.push_back ({ start, slot::mfreq, n % 2 == 0 ? 20.0f : 20000.0f });
                const auto out = run (*p, input, 256, throws);
                ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
                // At most the still filter's own gain over the input (Q at resonance, and on
                // this noise the loudest still cutoff's peak), with the 1 dB of the main case.
                // At 8 kHz, where the whole range of cutoffs is squeezed below 4 kHz and the
                // thrown cutoff crosses it in a few grid points, up to 3 dB more.
                const auto allowance = rate < 16000.0 ? 1.585f : 1.122f;
                EXPECT_LE (test::peak (out), allowance * std::max (q * test::peak (input), stillPeak (input, rate, q, mode)))
                    << rate << " Hz, Q " << q << ", mode " << mode << ": " << test::peak (out) / test::peak (input);
            }
}

namespace
{
/** The loudest sample above 6 kHz (an eighth-order Butterworth high-pass, run over the whole
    signal so that it is settled) in the 50 ms from `from`, in dB below `level`. */
double clickAbove6kDbc (const std::vector<float>& signal, int from, float level)
{
    constexpr float qs[4] = { 0.50980f, 0.60134f, 0.89998f, 2.56292f }; // an eighth order's four sections
    std::vector<float> x = signal;
    for (const auto q : qs)
    {
        Biquad section;
        install (section, designMetaFilter (48000.0f, 6000.0f, q, MetaFilterMode::highPass));
        for (auto& v : x)
            v = section.processSample (v);
    }
    return toDb (test::peak (x, from, from + 2400) / level);
}
} // namespace

TEST (SameSound, FilterSwitchesClickNoWhereTheyFall)
{
    // FILTER on and off, a mode change and a cutoff jump on a 220 Hz sine at -10 dBFS, at
    // block starts that fall at many phases of the sine and on and off the filter's update
    // grid: each starts its glide from where the sound is, so none clicks.
    constexpr int length = 48000;
    constexpr float level = 0.316f;
    const auto tone = test::sine (220.0, 48000.0, length, level);
    const auto filter = std::pair{ slot::filterOn, 1.0f };
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        Change change;
    };
    const Case cases[] = {
        { "FILTER on", { { slot::mfreq, 500.0f } }, { 0, slot::filterOn, 1.0f } },
        { "FILTER off", { filter, { slot::mfreq, 500.0f } }, { 0, slot::filterOn, 0.0f } },
        { "MODE low-pass to high-pass", { filter, { slot::mfreq, 300.0f } }, { 0, slot::mtype, 0.5f } },
        { "CUTOFF 500 to 4000 Hz", { filter, { slot::mfreq, 500.0f } }, { 0, slot::mfreq, 4000.0f } },
    };
    for (const auto& c : cases)
    {
        auto worst = -200.0;
        for (const int blockSize : { 512, 2048, 333 })
            for (int block = 6; block < 12; ++block)
            {
                auto p = makeWith (48000.0, c.settings);
                auto change = c.change;
                change.sample = block * blockSize;
                const auto dbc = clickAbove6kDbc (run (*p, tone, blockSize, { change }), change.sample, level);
                EXPECT_LE (dbc, -60.0) << c.name << ", blocks of " << blockSize << ", at sample " << change.sample;
                worst = std::max (worst, dbc);
            }
        std::printf ("%s: at worst %.1f dBc above 6 kHz\n", c.name, worst);
    }
}
