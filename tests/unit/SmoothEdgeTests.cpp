// SMOOTH: the glitch core's edges as crossfades, held to figures on a frozen engine.
#include "PatternLine.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korrin;

namespace
{
constexpr double rate = 48000.0;
constexpr double tone = 220.0;
const float amplitude = std::pow (10.0f, -10.0f / 20.0f); // -10 dBFS

struct EdgeFigures
{
    double highDb;    // energy above 3 kHz, in dB of the whole
    double stepRatio; // the largest step between samples, in the sine's own largest steps
};

/** A 220 Hz sine at -10 dBFS, `mode` at amount 1 and rate 0.5 frozen after a second, and
    the second after freeze's first half-second measured. */
EdgeFigures frozenEdges (int mode, float smoothMs, bool reverse = false)
{
    auto p = test::makePrepared (rate);
    p->setPluginParameter (slot::reverse, reverse ? 1.0f : 0.0f);
    p->setPluginParameter (slot::mode, (float) mode);
    p->setPluginParameter (slot::amount, 1.0f);
    p->setPluginParameter (slot::rate, 0.5f);
    p->setPluginParameter (slot::smooth, smoothMs);
    const auto second = (int) rate;
    const auto x = test::sine (tone, rate, 3 * second, amplitude);
    test::process (*p, { { x.begin(), x.begin() + second }, { x.begin(), x.begin() + second } });
    p->setPluginParameter (slot::freeze, 1.0f);
    const std::vector<float> rest (x.begin() + second, x.end());
    const auto out = test::process (*p, { rest, rest })[0];

    const std::vector<float> measured (out.begin() + second / 2, out.begin() + second / 2 + second);
    const auto spectrum = test::kaiserSpectrum (measured);
    double high = 0.0, all = 0.0;
    for (size_t bin = 1; bin < spectrum.size(); ++bin)
    {
        const auto energy = (double) spectrum[bin] * spectrum[bin];
        all += energy;
        if ((double) bin * rate / 65536.0 > 3000.0)
            high += energy;
    }
    float largestStep = 0.0f;
    for (size_t i = 1; i < measured.size(); ++i)
        largestStep = std::max (largestStep, std::abs (measured[i] - measured[i - 1]));
    const auto sineStep = 2.0 * amplitude * std::sin (juce::MathConstants<double>::pi * tone / rate);
    return { 10.0 * std::log10 (std::max (high, 1e-30) / all), largestStep / sineStep };
}
} // namespace

TEST (SmoothEdges, FrozenGaterAndStutterLoseTheirClicks)
{
    const struct
    {
        int mode;
        bool reverse;
    } cases[] = { { gaterEngine, false }, { stutterEngine, false }, { stutterEngine, true } };
    for (const auto& c : cases)
    {
        const auto hard = frozenEdges (c.mode, 0.0f, c.reverse);
        const auto smooth = frozenEdges (c.mode, 5.0f, c.reverse);
        const auto name = juce::String (engineNames[(size_t) c.mode]) + (c.reverse ? " reversed" : "");
        std::printf ("%s: above 3 kHz %.1f dB hard, %.1f dB with SMOOTH 5 ms; largest step %.2fx / %.2fx the sine's\n",
                     name.toRawUTF8(), hard.highDb, smooth.highDb, hard.stepRatio, smooth.stepRatio);
        EXPECT_LT (smooth.highDb, hard.highDb - 50.0) << name;
        EXPECT_LT (smooth.stepRatio, 1.5) << name;
    }
}

TEST (SmoothEdges, AKeysEventFadesInAndOut)
{
    // A STUTTER key held for 0.3 s on the sine: its start, its loop point and its end.
    const auto sineStep = 2.0 * amplitude * std::sin (juce::MathConstants<double>::pi * tone / rate);
    for (const float smoothMs : { 0.0f, 5.0f })
    {
        auto p = test::makePrepared (rate);
        p->setPluginParameter (slot::keys, 1.0f);
        p->setPluginParameter (slot::amount, 1.0f);
        p->setPluginParameter (slot::rate, 7.0f); // a slice of 31.4 periods
        p->setPluginParameter (slot::smooth, smoothMs);
        const auto x = test::sine (tone, rate, 48000, amplitude);
        const auto out = test::process (*p, { x, x }, 512,
                                        { { 20000, juce::MidiMessage::noteOn (1, kFirstEngineKey, (juce::uint8) 100) },
                                          { 34400, juce::MidiMessage::noteOff (1, kFirstEngineKey) } })[0];
        float largestStep = 0.0f;
        for (size_t i = 1; i < out.size(); ++i)
            largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
        const auto ratio = largestStep / sineStep;
        std::printf ("STUTTER key with SMOOTH %.0f ms: largest step %.2fx the sine's\n", (double) smoothMs, ratio);
        if (smoothMs > 0.0f)
            EXPECT_LT (ratio, 1.5);
        else
            EXPECT_GT (ratio, 3.0); // the hard edges this removes
        EXPECT_EQ (p->soundingKeyEngine.load(), -1);
    }
}

TEST (SmoothEdges, APatternsHitsFadeAtEveryEdge)
{
    // STUTTER hits from a pattern on the sine for 6 s, back to back, held and apart, on swung
    // triplet steps at two tempos: some 70 edges, each at its own phase of the sine; the
    // largest step between samples anywhere, against the sine's own largest.
    // STUTTER forwards and reversed, and GATER on two cycles a step.
    const auto sineStep = 2.0 * amplitude * std::sin (juce::MathConstants<double>::pi * tone / rate);
    const struct
    {
        const char* line;
        bool reverse;
    } lanes[] = { { "steps=9 size=/16T swing=66 lane=SS.S-..S.", false },
                  { "steps=9 size=/16T swing=66 lane=SS.S-..S. repeat=2.2.3..2.", true },
                  { "steps=9 size=/16T swing=66 lane=SS.S-..S. repeat=2.2.3..2.", false },
                  { "steps=9 size=/16T swing=66 lane=GG.G-..G. repeat=2..2.....", false } };
    for (const auto& lane : lanes)
        for (const double bpm : { 120.0, 174.0 })
            for (const float smoothMs : { 0.0f, 5.0f })
            {
                auto p = test::makePrepared (rate);
                p->setPluginParameter (slot::amount, 1.0f);
                p->setPluginParameter (slot::rate, 7.0f);
                p->setPluginParameter (slot::smooth, smoothMs);
                p->setPluginParameter (slot::reverse, lane.reverse ? 1.0f : 0.0f);
                p->setPattern (0, *readPatternLine (lane.line).pattern);
                p->setPluginParameter (slot::pattern, 1.0f);
                test::HostTimeline host;
                host.bpm = bpm;
                p->setPlayHead (&host);
                const auto x = test::sine (tone, rate, 6 * 48000, amplitude);
                juce::AudioBuffer<float> block (2, 500);
                juce::MidiBuffer midi;
                float largestStep = 0.0f, last = 0.0f;
                for (host.sample = 0; host.sample + 500 <= (std::int64_t) x.size(); host.sample += 500)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        std::copy_n (x.begin() + host.sample, 500, block.getWritePointer (ch));
                    p->processBlock (block, midi);
                    for (int i = 0; i < 500; ++i)
                    {
                        const auto y = block.getSample (0, i);
                        if (host.sample + i > 0)
                            largestStep = std::max (largestStep, std::abs (y - last));
                        last = y;
                    }
                }
                p->setPlayHead (nullptr);
                const auto ratio = largestStep / sineStep;
                std::printf ("pattern hits %s%s at %.0f BPM with SMOOTH %.0f ms: largest step %.2fx the sine's\n", lane.line + 32,
                             lane.reverse ? " reversed" : "", bpm, (double) smoothMs, ratio);
                if (smoothMs > 0.0f)
                    EXPECT_LT (ratio, 1.5) << lane.line << " " << bpm;
                else
                    EXPECT_GT (ratio, 3.0) << lane.line << " " << bpm; // the hard edges SMOOTH removes
            }
}

TEST (SmoothEdges, TurningSmoothOffMidFadeLeavesNoEventRunning)
{
    // A key let go on a block's last sample starts a 20 ms fade-out; SMOOTH off at the next
    // block ends it there, and the following blocks are the plain chain's again.
    auto plain = test::makePrepared (rate);
    auto p = test::makePrepared (rate);
    for (auto* q : { plain.get(), p.get() })
    {
        q->setPluginParameter (slot::keys, 1.0f);
        q->setPluginParameter (slot::amount, 1.0f);
    }
    p->setPluginParameter (slot::smooth, 20.0f);
    const auto x = test::noise (512, 5);
    test::process (*p, { x, x }, 512,
                   { { 100, juce::MidiMessage::noteOn (1, kFirstEngineKey + crushEngine, (juce::uint8) 100) },
                     { 511, juce::MidiMessage::noteOff (1, kFirstEngineKey + crushEngine) } });
    ASSERT_TRUE (p->getScheduler().eventActive()); // fading out
    p->setPluginParameter (slot::smooth, 0.0f);
    test::process (*p, { x, x });
    EXPECT_FALSE (p->getScheduler().eventActive());
    const auto y = test::noise (2048, 6);
    EXPECT_EQ (test::process (*p, { y, y })[0], test::process (*plain, { y, y })[0]);
}
