/*
 * Supplies what the tests feed a processor and the measurements they take of its output. One group
 * prepares a processor, fills a project state with random patterns, sets parameters and streams
 * whole signals through in blocks. The other makes sines, noise and constants and reduces a signal
 * to a spectrum, level, amplitude or frequency. Random content comes from a seed passed in, so the
 * same seed gives the same signal or patterns again.
 */
#include "support/Signals.h"

#include "PatternLine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace korrin::test
{

// The random seed is set before prepareToPlay. The 512 announced there is the block size to stay
// within when calling process.
std::unique_ptr<VexiloProcessor> makePrepared (double rate, int seed)
{
    auto p = std::make_unique<VexiloProcessor>();
    p->seedRandom (seed);
    p->prepareToPlay (rate, 512);
    return p;
}

// Overwrites every pattern in `bank` and its choice, so the caller holds what the returned state
// was written from.
juce::MemoryBlock stateWithFullPatterns (std::uint64_t seed, PatternBank& bank)
{
    juce::Random random ((juce::int64) seed);
    const char letters[] = "SCMGTX";
    // Eight locks, each on every step of the hits (holds included: sweeps), within its range.
    const struct
    {
        const char* id;
        float from, to;
    } locks[] = { { "pitch", -12, 12 },  { "mfreq", 20, 20000 }, { "swid3", 0, 1 },    { "sfreq2", 20, 20000 },
                  { "gpitch", -12, 12 }, { "pan", -1, 1 },       { "rate", 0.1f, 10 }, { "gain", -40, 40 } };
    for (auto& pattern : bank.patterns)
    {
        std::string lane, amounts, repeats, lockWords;
        for (int i = 0; i < 32; ++i)
        {
            // A third of the steps are rests. A hold is drawn only after a hit or another hold,
            // never on step 1 or after a rest.
            lane += random.nextInt (3) == 0
                        ? '.'
                        : (i > 0 && lane.back() != '.' && random.nextBool() ? '-' : letters[random.nextInt (6)]);
            amounts += (char) ('0' + random.nextInt (10));
            repeats += (char) ('1' + random.nextInt (8));
            // Steps count from 1 and the first lock opens the word, giving "
            // lock=1:pitch=...,1:mfreq=...". Rests get none. The 0.999 keeps a value under the top
            // of its range even once printed: gain stops at 39.92.
            for (const auto& lock : locks)
                if (lane.back() != '.')
                    lockWords += (lockWords.empty() ? " lock=" : ",") + std::to_string (i + 1) + ":" + lock.id + "=" +
                                 std::to_string (lock.from + (lock.to - lock.from) * random.nextFloat() * 0.999f);
        }
        const auto line = "steps=32 size=/32 swing=50 lane=" + lane + " amount=" + amounts + " repeat=" + repeats + lockWords;
        pattern = *readPatternLine (line).pattern;
    }
    // Seed 17 chooses pattern 5 and tempo division 2.
    bank.chosen = (int) (seed % 12);
    auto project = ProjectState::defaults();
    project.patterns = bank;
    project.seed = seed;
    project.tempoDivision = (int) (seed % 5);
    return state::wrap (*writeProject (project, StateUse::project));
}

// Takes `value` in the parameter's own units; the conversion gives the 0 to 1 that a host sends.
void setHost (VexiloProcessor& p, int slot, float value)
{
    auto* param = p.getHostParameter (slot);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Needs at least one channel, and every channel as long as the first. Message times count from the
// start of the whole signal; those at or past its end are not sent.
std::vector<std::vector<float>> process (VexiloProcessor& p, const std::vector<std::vector<float>>& input, int blockSize,
                                         const std::vector<std::pair<int, juce::MidiMessage>>& midi)
{
    const auto channels = (int) input.size();
    const auto length = (int) input[0].size();
    auto output = input;
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512 and 488.
        const auto n = std::min (blockSize, length - start);
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);

        juce::MidiBuffer events;
        for (const auto& [when, message] : midi)
            if (when >= start && when < start + n)
                events.addEvent (message, when - start);

        p.processBlock (buffer, events);

        for (int ch = 0; ch < channels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
    }
    return output;
}

namespace
{
/** Zeroth-order modified Bessel function of the first kind, by its series. */
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        // Each term is ((x/2)^k / k!) squared, built from the one before. For the 14 used below,
        // terms shrink from k = 8 on, so 49 are plenty.
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

std::vector<float> kaiserSpectrum (const std::vector<float>& x)
{
    // Bin k stands for k * rate / 65536, so at 48000 Hz bin 1024 is 750 Hz. Longer input is cut at
    // 65536 samples and shorter input is padded with zeros.
    constexpr int order = 16, size = 1 << order;
    // The transform works in place and needs twice its size; only the first half of the bins is
    // returned.
    std::vector<float> data (2 * size, 0.0f);
    const auto n = std::min ((int) x.size(), size);
    const auto beta = 14.0, norm = besselI0 (beta);
    for (int i = 0; i < n; ++i)
    {
        // Runs from -1 to 1 over the input, so the window peaks at 1 in the middle. Needs two
        // samples or more.
        const auto r = 2.0 * i / (n - 1) - 1.0;
        data[(size_t) i] = (float) (x[(size_t) i] * besselI0 (beta * std::sqrt (1.0 - r * r)) / norm);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    data.resize (size / 2);
    return data;
}

std::vector<float> sine (double frequency, double rate, int length, float amplitude)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequency * i / rate);
    return x;
}

std::vector<float> noise (int length, int seed, float amplitude)
{
    juce::Random r (seed);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = amplitude * (2.0f * r.nextFloat() - 1.0f);
    return x;
}

std::vector<float> constant (int length, float value)
{
    return std::vector<float> ((size_t) length, value);
}

float rms (const std::vector<float>& x, int from, int to)
{
    if (to < 0)
        to = (int) x.size();
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    // An empty range gives 0, as the divisor is at least 1.
    return (float) std::sqrt (sum / std::max (1, to - from));
}

float peak (const std::vector<float>& x, int from, int to)
{
    if (to < 0)
        to = (int) x.size();
    float m = 0.0f;
    for (int i = from; i < to; ++i)
        m = std::max (m, std::abs (x[(size_t) i]));
    return m;
}

double amplitudeAt (const std::vector<float>& x, double rate, double frequency, int from, int length)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // A Hann window, which keeps other frequencies from leaking into the reading. Dividing by
        // its sum and doubling gives a sine of amplitude 0.5 back as about 0.5, whatever its
        // phase.
        const auto w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (length - 1));
        const auto phase = 2.0 * M_PI * frequency * i / rate;
        re += w * x[(size_t) (from + i)] * std::cos (phase);
        im -= w * x[(size_t) (from + i)] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double zeroCrossingFrequency (const std::vector<float>& x, double rate, int from, int length)
{
    int first = -1, last = -1, crossings = 0;
    for (int i = from + 1; i < from + length; ++i)
        if (x[(size_t) i - 1] < 0.0f && x[(size_t) i] >= 0.0f)
        {
            // The first rise only opens the span, so `crossings` counts whole periods: rises at
            // 10, 58 and 106 make 2 periods in 96 samples, 1000 Hz at 48000. Fewer than two rises
            // give 0.
            if (first < 0)
                first = i;
            else
                ++crossings;
            last = i;
        }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

} // namespace korrin::test
