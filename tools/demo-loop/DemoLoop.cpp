/*
 * Builds a demo signal sample by sample from sines, a saw and filtered noise, and lists the notes
 * that can be played over it. The loop builder turns beats into sample positions, and the drum and
 * bass helpers mix their sounds into one shared buffer from a start sample, stopping at its end.
 * The noise hits draw from one shared random generator, so adding or reordering a hit changes the
 * noise of those after it. The final gain depends on the peak of the whole mix, so it comes last.
 */
#include "DemoLoop.h"

#include "ParameterTable.h"

#include <cmath>

namespace korrin::render
{
namespace
{
constexpr double twoPi = 6.283185307179586;

void addKick (juce::AudioBuffer<float>& out, int start, double rate)
{
    const auto length = (int) (0.35 * rate);
    double phase = 0.0;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        const auto frequency = 45.0 + 120.0 * std::exp (-t * 30.0);
        // The pitch falls from 165 Hz towards 45 Hz, so the phase is summed step by step; sin
        // (twoPi * frequency * t) with a moving frequency would give the wrong pitch.
        phase += twoPi * frequency / rate;
        const auto v = (float) (0.9 * std::sin (phase) * std::exp (-t * 9.0));
        out.addSample (0, start + i, v);
        out.addSample (1, start + i, v);
    }
}

void addNoiseHit (juce::AudioBuffer<float>& out, int start, double rate, double seconds, double decay, float level,
                  float brightness, float pan, juce::Random& random)
{
    const auto length = (int) (seconds * rate);
    float previous = 0.0f;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        const auto shaped = white - brightness * previous; // brightness 1: only the top end
        previous = white;
        const auto v = shaped * level * (float) std::exp (-(i / rate) * decay);
        // With pan -0.4 the left gets 1.4 times the level and the right 0.6; 0 leaves both equal.
        out.addSample (0, start + i, v * (1.0f - pan));
        out.addSample (1, start + i, v * (1.0f + pan));
    }
}

void addSnare (juce::AudioBuffer<float>& out, int start, double rate, juce::Random& random)
{
    addNoiseHit (out, start, rate, 0.25, 18.0, 0.45f, 0.3f, 0.0f, random);
    for (int i = 0; i < (int) (0.12 * rate) && start + i < out.getNumSamples(); ++i)
    {
        const auto v = (float) (0.35 * std::sin (twoPi * 190.0 * i / rate) * std::exp (-(i / rate) * 30.0));
        out.addSample (0, start + i, v);
        out.addSample (1, start + i, v);
    }
}

void addBass (juce::AudioBuffer<float>& out, int start, int length, double frequency, double rate)
{
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        const auto saw = 2.0 * std::fmod (frequency * t, 1.0) - 1.0;
        const auto sub = std::sin (twoPi * frequency * t);
        // The 5 ms rise (t * 200 reaches 1 at 0.005 s) keeps the note from starting with a click.
        const auto envelope = std::min (1.0, t * 200.0) * std::exp (-t * 1.5);
        const auto v = (float) ((0.12 * saw + 0.3 * sub) * envelope);
        out.addSample (0, start + i, v);
        out.addSample (1, start + i, v);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoLoop (double rate)
{
    const auto beat = 60.0 / demoTempo;
    const auto bars = 4;
    // 16 beats of 0.5 s give 8 s, or 384000 samples at 48 kHz.
    juce::AudioBuffer<float> out (2, (int) std::ceil (bars * 4 * beat * rate));
    out.clear();
    juce::Random random (20261216);
    const auto at = [&] (double beats) { return (int) std::round (beats * beat * rate); };

    const double roots[] = { 55.0, 55.0, 65.41, 49.0 }; // A, A, C, G
    for (int bar = 0; bar < bars; ++bar)
    {
        const auto b = bar * 4.0;
        addKick (out, at (b), rate);
        addKick (out, at (b + 2.5), rate);
        addSnare (out, at (b + 1), rate, random);
        addSnare (out, at (b + 3), rate, random);
        if (bar % 2 == 1)
            addSnare (out, at (b + 3.75), rate, random); // a ghost note every other bar
        for (int h = 0; h < 16; ++h)
            addNoiseHit (out, at (b + h * 0.25), rate, 0.05, 60.0, h % 2 == 0 ? 0.22f : 0.12f, 0.95f, h % 4 < 2 ? -0.4f : 0.4f,
                         random);
        // The two notes last 2.5 and 1.5 beats and so fill the bar; the second is a fifth higher,
        // 82.5 Hz over 55 Hz.
        addBass (out, at (b), at (2.5), roots[bar], rate);
        addBass (out, at (b + 2.5), at (1.5), roots[bar] * 1.5, rate);
    }
    // The floor of 0.001 avoids a division by zero on a silent buffer.
    out.applyGain (0.7f / std::max (0.001f, out.getMagnitude (0, out.getNumSamples()))); // peak at -3 dBFS
    return out;
}

std::vector<DemoNote> demoKeyNotes()
{
    std::vector<DemoNote> notes;
    for (int key = 0; key < (int) engineNames.size(); ++key)
        notes.push_back ({ 2.0 + key, 0.5, kFirstEngineKey + key });
    return notes;
}

} // namespace korrin::render
