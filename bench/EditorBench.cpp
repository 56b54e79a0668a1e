// The editor's costs on the message thread: a full repaint of the window with the software
// renderer (as when the window is uncovered), the same after a resize, and the timers'
// work when nothing has changed.
#include "VexiloEditor.h"
#include "VexiloProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
/** A prepared processor that has played a second of noise, so the scope and the spectrum
    have something to draw, and an open editor at its design size that has taken it. */
struct OpenEditor
{
    std::unique_ptr<VexiloProcessor> processor = std::make_unique<VexiloProcessor>();
    std::unique_ptr<VexiloEditor> editor;

    OpenEditor()
    {
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random r (3);
        for (int block = 0; block < 94; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, r.nextFloat() - 0.5f);
            processor->processBlock (buffer, midi);
        }
        editor = std::make_unique<VexiloEditor> (*processor);
        editor->setSize (800, 990);
        tick();
    }

    ~OpenEditor() { editor.reset(); }

    /** One round of the three timers' work: the editor's refresh, the scope's and the
        spectrum's. */
    void tick()
    {
        editor->timerCallback();
        editor->getScope().refresh();
        editor->getSpectrum().updateSpectrum();
    }
};

void reportMilliseconds (benchmark::State& state, double seconds, const char* name)
{
    state.counters[name] = seconds * 1e3 / (double) state.iterations();
}

void BM_EditorFullRepaint (benchmark::State& state)
{
    OpenEditor open;
    juce::Image image (juce::Image::ARGB, 800, 990, true, juce::SoftwareImageType());
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    reportMilliseconds (state, seconds, "ms_per_repaint");
}

/** The same after each resize, when every cached layer (background, knobs, displays) is
    rendered again: what opening the window or dragging its corner costs per frame. */
void BM_EditorRepaintAfterResize (benchmark::State& state)
{
    OpenEditor open;
    juce::Image image (juce::Image::ARGB, 816, 1010, true, juce::SoftwareImageType());
    double seconds = 0.0;
    bool larger = false;
    for (auto _ : state)
    {
        larger = !larger;
        open.editor->setSize (larger ? 816 : 800, larger ? 1010 : 990);
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    reportMilliseconds (state, seconds, "ms_per_repaint");
}

void BM_EditorTimerTickUnchanged (benchmark::State& state)
{
    OpenEditor open;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        open.tick();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    reportMilliseconds (state, seconds, "ms_per_tick");
}
} // namespace

double best (const std::vector<double>& v)
{
    return *std::min_element (v.begin(), v.end());
}

// Best of five: the lowest time, the steadiest figure on a shared machine.
#define KORRIN_BENCH(fn) BENCHMARK (fn)->Repetitions (5)->ReportAggregatesOnly (true)->ComputeStatistics ("best", best)
KORRIN_BENCH (BM_EditorFullRepaint)->Unit (benchmark::kMillisecond);
KORRIN_BENCH (BM_EditorRepaintAfterResize)->Unit (benchmark::kMillisecond);
KORRIN_BENCH (BM_EditorTimerTickUnchanged)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
