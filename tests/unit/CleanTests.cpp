// CLEAN by signal, through the processor as a host plays it: STRETCHER's playback and its
// tape stop band-limited (no image above -90 dBc for tones of 1 to 15 kHz), its loop's
// wrap crossfaded over SMOOTH, FREEZE on STRETCHER recording when nothing is there.
#include "FactoryPresets.h"
#include "GlitchPattern.h"
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

using namespace korrin;

namespace
{
/** The left output of `p` on a `tone` Hz sine at -6 dBFS in both channels, `seconds` long. */
std::vector<float> played (VexiloProcessor& p, double rate, double tone, double seconds, int block = 512)
{
    const auto in = test::sine (tone, rate, (int) (seconds * rate), 0.5f);
    return test::process (p, { in, in }, block)[0];
}

std::vector<float> slice (const std::vector<float>& x, double rate, double from, double until)
{
    return { x.begin() + (std::ptrdiff_t) (from * rate), x.begin() + (std::ptrdiff_t) (until * rate) };
}
} // namespace

TEST (CleanStretcher, PlaysBackWithNoImageAboveMinus90dBcAtEveryRate)
{
    // A latched STRETCHER event records 1.2 s, then plays it at 0.0595 (RATE 0.1) to 1 (RATE
    // 10) of its speed; measured over its steady playback, before the loop wraps.
    auto worst = -300.0;
    for (const double rate : { 44100.0, 48000.0 })
        for (const float knob : { 0.1f, 1.0f, 4.7f, 10.0f })
            for (const double tone : { 1000.0, 5000.0, 9000.0, 15000.0 })
            {
                auto p = test::makePrepared (rate);
                p->setPluginParameter (slot::mode, 4.0f);
                p->setPluginParameter (slot::rate, knob);
                p->engineLatched = true;
                p->triggerRequest = true;
                const auto speed = 0.05 + 0.095 * knob;
                const auto until = 1.2 + std::min (1.2 / speed, 8.0) - 0.05;
                const auto out = played (*p, rate, tone, until + 0.1);
                const auto s = test::Spectrum::welch (slice (out, rate, 1.25, until), rate, 15);
                double at = 0.0;
                const auto dbc = test::worstSpurDbc (s, rate, tone * speed, 0.0, &at);
                worst = std::max (worst, dbc);
                EXPECT_LE (dbc, -90.0) << tone << " Hz at RATE " << knob << ", " << rate << " Hz: " << at << " Hz";
            }
    std::cout << "worst image: " << worst << " dBc\n";
}

TEST (CleanStretcher, ClassicStillHoldsItsSamples)
{
    // CLASSIC plays as before: at RATE 1 each output sample is one of the recording's, and
    // the measure above finds their images (a 15 kHz tone: -7 dBc).
    auto p = test::makePrepared();
    p->setPluginParameter (slot::clean, 0.0f);
    p->setPluginParameter (slot::mode, 4.0f);
    p->engineLatched = true;
    p->triggerRequest = true;
    const auto in = test::sine (15000.0, 48000.0, 48000 * 3, 0.5f);
    const auto out = test::process (*p, { in, in })[0];
    for (int n = 57600; n < 57600 + 4800; ++n)
        ASSERT_EQ (out[(size_t) n], in[(size_t) ((int) ((n - 57600) * (double) 0.145f))]) << n;
    const auto s = test::Spectrum::welch (slice (out, 48000.0, 1.25, 2.9), 48000.0, 15);
    EXPECT_GT (test::worstSpurDbc (s, 48000.0, 15000.0 * 0.145f, 0.0), -20.0);
}

TEST (CleanStretcher, ATapeStopReadsTheInputBetweenSamplesAsAnIdealReadWould)
{
    // A STRETCHER hit of four sixteenths at 120 BPM on a 15 kHz sine: from a kernel's reach
    // on, each sample is the sine at the tape's read point (t - t^2 / 2L behind the hit's
    // start, 12 samples further back) to -90 dB of the tone.
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto p = test::makePrepared (rate);
        p->setPattern (0, *readPattern ("steps=4 size=/16 lane=T---").pattern);
        p->setPluginParameter (slot::pattern, 1.0f);
        test::HostTimeline host;
        host.rate = rate;
        p->setPlayHead (&host);
        const auto omega = 2.0 * 3.14159265358979323846 * 15000.0 / rate;
        const auto length = (int) (rate / 2.0); // four sixteenths at 120 BPM: half a second
        std::vector<float> out;
        juce::MidiBuffer midi;
        for (host.sample = 0; host.sample < length + 512; host.sample += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, (float) (0.5 * std::sin (omega * (double) (host.sample + i))));
            p->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        p->setPlayHead (nullptr);
        auto worst = 0.0;
        for (int t = 24; t < length - 1; ++t)
        {
            const auto read = t - (double) t * t / (2.0 * length) - 12.0;
            worst = std::max (worst, std::abs ((double) out[(size_t) t] - 0.5 * std::sin (omega * read)));
        }
        EXPECT_LT (20.0 * std::log10 (worst / 0.5), -90.0) << rate;
    }
}

TEST (CleanStretcher, ItsLoopWrapsWithoutAStepAboveTwiceTheSinesOwn)
{
    // Half-Speed Tape and Slow Motion, each button held, SMOOTH 5 ms, on a 221 Hz sine for
    // 20 s: recording, its playback's start, every wrap and the hold's renewals. CLASSIC's
    // wraps step far above the sine's own (its figures are printed).
    juce::String error;
    const auto presets = presets::factoryPresets (error);
    for (const auto* name : { "Half-Speed Tape", "Slow Motion" })
        for (const bool clean : { true, false })
        {
            const auto* preset = presets::findPreset (presets, name);
            ASSERT_NE (preset, nullptr) << name;
            auto p = test::makePrepared();
            const auto blob = preset->stateBlob();
            p->setStateInformation (blob.getData(), (int) blob.getSize());
            p->setPluginParameter (slot::smooth, 5.0f);
            p->setPluginParameter (slot::clean, clean ? 1.0f : 0.0f);
            p->engineLatched = true;
            p->triggerRequest = true;
            const auto out = played (*p, 48000.0, 221.0, 20.0);
            const auto sineStep = 0.5 * 2.0 * 3.14159265358979323846 * 221.0 / 48000.0;
            auto largest = 0.0;
            size_t where = 0;
            for (size_t n = 1; n < out.size(); ++n)
                if (const auto step = (double) std::abs (out[n] - out[n - 1]); step > largest)
                    largest = step, where = n;
            std::cout << name << (clean ? ", CLEAN" : ", CLASSIC") << ": largest step " << largest / sineStep
                      << " times the sine's, at " << (double) where / 48000.0 << " s\n";
            if (clean)
            {
                EXPECT_LE (largest / sineStep, 2.0) << name;
            }
        }
}

TEST (CleanStretcher, FreezeWithNothingRecordedRecordsThenStretches)
{
    // FREEZE on STRETCHER in a fresh instance, on a 1 kHz sine: CLEAN records 1.2 s (the
    // input passes) and then plays it at RATE 1's 0.145; CLASSIC passes the input on.
    for (const bool clean : { true, false })
    {
        auto p = test::makePrepared();
        p->setPluginParameter (slot::clean, clean ? 1.0f : 0.0f);
        p->setPluginParameter (slot::mode, 4.0f);
        test::setHost (*p, slot::freeze, 1.0f);
        const auto out = played (*p, 48000.0, 1000.0, 3.0);
        EXPECT_NEAR (test::zeroCrossingFrequency (out, 48000.0, 4800, 48000), 1000.0, 2.0) << "recording, " << clean;
        EXPECT_NEAR (test::zeroCrossingFrequency (out, 48000.0, 60000, 72000), clean ? 145.0 : 1000.0, 2.0) << clean;
    }
}

namespace
{
/** A granular path's worst alias or image, CLEAN and CLASSIC, over tones of 1 to 15 kHz and
    -12 to +12 semitones at 44.1 and 48 kHz (`tune` sets the path and its semitones on a
    fresh instance): the largest component more than 500 Hz from the shifted tone, against
    it, or against the input tone where it would lie above Nyquist. A granular path makes the
    shifted tone a comb of lines (50 Hz apart for the shifter's two heads, 33 Hz for the
    grains), the strongest either side of it: the wanted tone is the strongest within 60 Hz,
    the comb within 500 Hz is the path's character. CLEAN's every case is held to -90 dBc. */
std::pair<double, double> worstGranularSpurs (const std::function<void (VexiloProcessor&, float)>& tune)
{
    double worst[2] = { -300.0, -300.0 };
    for (const double rate : { 44100.0, 48000.0 })
        for (const float semitones : { -12.0f, -7.0f, -5.0f, 5.0f, 7.0f, 12.0f })
            for (const double tone : { 1000.0, 5000.0, 9000.0, 15000.0 })
                for (const bool clean : { true, false })
                {
                    auto p = test::makePrepared (rate);
                    p->setPluginParameter (slot::clean, clean ? 1.0f : 0.0f);
                    tune (*p, semitones);
                    const auto out = played (*p, rate, tone, 3.5);
                    const auto s = test::Spectrum::welch (slice (out, rate, 0.5, 3.5), rate, 16);
                    const auto input = test::Spectrum::welch (test::sine (tone, rate, (int) (3.0 * rate), 0.5f), rate, 16);
                    double at = 0.0;
                    const auto wanted = tone * std::exp2 (semitones / 12.0);
                    const auto dbc = test::worstSpurDbc (s, rate, wanted, input.peakNear (tone), &at, 60.0);
                    worst[clean ? 0 : 1] = std::max (worst[clean ? 0 : 1], dbc);
                    if (clean)
                    {
                        EXPECT_LE (dbc, -90.0)
                            << tone << " Hz at " << semitones << " st, " << rate << " Hz: " << dbc << " dBc at " << at << " Hz";
                    }
                }
    std::cout << "worst alias or image: CLEAN " << worst[0] << " dBc, CLASSIC " << worst[1] << " dBc\n";
    return { worst[0], worst[1] };
}
} // namespace

TEST (CleanPitch, TheShifterLeavesNoAliasOrImageAboveMinus90dBc)
{
    const auto [clean, classic] =
        worstGranularSpurs ([] (VexiloProcessor& p, float st) { p.setPluginParameter (slot::pitch, st); });
    EXPECT_GT (classic, -20.0); // CLASSIC's reads alias, and the measure sees it
}

TEST (CleanPitch, TheGrainDelaysPitchLeavesNoAliasOrImageAboveMinus90dBc)
{
    // The delay all wet, with no feedback and no spray.
    const auto [clean, classic] = worstGranularSpurs (
        [] (VexiloProcessor& p, float st)
        {
            p.setPluginParameter (slot::gmix, 1.0f);
            p.setPluginParameter (slot::gfb, 0.0f);
            p.setPluginParameter (slot::gspray, 0.0f);
            p.setPluginParameter (slot::gpitch, st);
        });
    EXPECT_GT (classic, -20.0);
}

TEST (CleanBadInput, SwitchedEveryBlockAtTheRangesEndsAndRatesWithBurstsStaysFinite)
{
    // Every read at the ends of its range (PITCH and GRAIN PITCH at -12 and +12, STRETCHER at
    // RATE 0.1 and 10), at 8, 44.1 and 192 kHz, CLEAN switched every block, NaN and infinite
    // bursts in the input: finite output throughout, and sound after the bursts.
    for (const double rate : { 8000.0, 44100.0, 192000.0 })
        for (const float end : { -12.0f, 12.0f })
        {
            auto p = test::makePrepared (rate);
            p->setPluginParameter (slot::pitch, end);
            p->setPluginParameter (slot::gpitch, -end);
            p->setPluginParameter (slot::gmix, 0.5f);
            p->setPluginParameter (slot::gfb, 0.9f);
            p->setPluginParameter (slot::mode, 4.0f);
            p->setPluginParameter (slot::rate, end > 0.0f ? 10.0f : 0.1f);
            p->engineLatched = true;
            p->triggerRequest = true;
            auto in = test::sine (3000.0, rate, (int) (rate * 3.0), 0.5f);
            for (int b = 0; b < 5; ++b)
                for (int i = 0; i < 64; ++i)
                    in[(size_t) ((int) (rate * (0.3 + 0.4 * b)) + i)] =
                        i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            auto finite = true;
            float late = 0.0f;
            for (int start = 0, block = 0; start + 256 <= (int) in.size(); start += 256, ++block)
            {
                p->setPluginParameter (slot::clean, (float) (block % 2));
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, in.data() + start, 256);
                p->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                    {
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                        if (start > (int) (rate * 2.5))
                            late = std::max (late, std::abs (buffer.getSample (ch, i)));
                    }
            }
            EXPECT_TRUE (finite) << rate << " Hz, " << end;
            EXPECT_GT (late, 0.01f) << rate << " Hz, " << end;
        }
}

namespace
{
constexpr double switchRate = 48000.0;
constexpr int switchBlock = 64;

/** 12 points 0.25 s apart from 1 s on, at different offsets into a block. */
std::vector<int> switchPoints()
{
    std::vector<int> at;
    for (int k = 0; k < 12; ++k)
        at.push_back ((int) (switchRate * (1.0 + 0.25 * k)) + 13 * k * switchBlock / 12);
    return at;
}

/** PITCH +7 and the grain delay on a 221 Hz sine for 4.5 s in blocks of 64, `eachBlock`
    setting the processor before each block (from the block's first sample and whether a
    switch point falls in it): the left output. */
std::vector<float> playSwitching (const std::function<void (VexiloProcessor&, bool)>& eachBlock)
{
    const auto in = test::sine (221.0, switchRate, (int) (switchRate * 4.5), 0.5f);
    const auto points = switchPoints();
    auto p = test::makePrepared (switchRate, switchBlock);
    p->setPluginParameter (slot::pitch, 7.0f);
    p->setPluginParameter (slot::gmix, 0.5f);
    juce::AudioBuffer<float> buffer (2, switchBlock);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int start = 0; start + switchBlock <= (int) in.size(); start += switchBlock)
    {
        const auto switches =
            std::any_of (points.begin(), points.end(), [start] (int at) { return at >= start && at < start + switchBlock; });
        eachBlock (*p, switches);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in.data() + start, switchBlock);
        p->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + switchBlock);
    }
    return out;
}

double largestStepNear (const std::vector<float>& x, int around, double seconds)
{
    auto largest = 0.0;
    const auto reach = (int) (seconds * switchRate);
    for (int n = around - reach; n < around + reach; ++n)
        largest = std::max (largest, (double) std::abs (x[(size_t) n] - x[(size_t) n - 1]));
    return largest;
}
} // namespace

TEST (CleanSwitch, SwitchedWhilePlayingItCrossfadesWithoutAStep)
{
    // GRAIN PITCH +5, CLEAN switched on and off at each point: the largest step within 20 ms
    // of each switch is no larger than 1.5 times the largest of the same stretch with CLEAN
    // held (either way) all along.
    const auto run = [] (int heldClean)
    {
        auto clean = heldClean != 0;
        return playSwitching (
            [&] (VexiloProcessor& p, bool switches)
            {
                p.setPluginParameter (slot::gpitch, 5.0f);
                clean = heldClean < 0 && switches ? !clean : clean;
                p.setPluginParameter (slot::clean, clean ? 1.0f : 0.0f);
            });
    };
    const auto switched = run (-1), classic = run (0), clean = run (1);
    auto worst = 0.0;
    for (const auto at : switchPoints())
    {
        const auto held = std::max (largestStepNear (classic, at, 0.02), largestStepNear (clean, at, 0.02));
        const auto ratio = largestStepNear (switched, at, 0.02) / held;
        worst = std::max (worst, ratio);
        EXPECT_LE (ratio, 1.5) << "switch at " << at / switchRate << " s";
    }
    std::cout << "largest step at a switch: " << worst << " times the held ways'\n";
}

TEST (CleanSwitch, GrainPitchLeavingAndReachingZeroCrossfadesTheReads)
{
    // CLEAN reads a grain at GRAIN PITCH 0 as it is and between samples elsewhere: GRAIN PITCH
    // moved between 0 and +5 at each point steps within 40 ms no more than 1.5 times CLASSIC
    // making the same moves (whose reads stay the same).
    const auto run = [] (bool clean)
    {
        auto up = false;
        return playSwitching (
            [&] (VexiloProcessor& p, bool switches)
            {
                up = switches ? !up : up;
                p.setPluginParameter (slot::gpitch, up ? 5.0f : 0.0f);
                p.setPluginParameter (slot::clean, clean ? 1.0f : 0.0f);
            });
    };
    const auto clean = run (true), classic = run (false);
    auto worst = 0.0;
    for (const auto at : switchPoints())
    {
        const auto ratio = largestStepNear (clean, at + (int) (0.02 * switchRate), 0.04) /
                           largestStepNear (classic, at + (int) (0.02 * switchRate), 0.04);
        worst = std::max (worst, ratio);
        EXPECT_LE (ratio, 1.5) << "move at " << at / switchRate << " s";
    }
    std::cout << "largest step at a move to or from GRAIN PITCH 0: " << worst << " times CLASSIC's\n";
}
