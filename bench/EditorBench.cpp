// The editor's costs on the message thread: a full repaint of the window with the software
// renderer (as when the window is uncovered), the same after a resize, and the timers'
// work when nothing has changed.
#include "VexiloEditor.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"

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
/** A window's peer that draws nothing: it keeps the areas the window asks to repaint, so
    that a frame paints what the display's peer would, without a display. */
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c) : juce::ComponentPeer (c, 0) {}

    juce::RectangleList<int> dirty;

    void repaint (const juce::Rectangle<int>& area) override { dirty.add (area); }
    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& r, bool) override { bounds = r; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/** The window on a peer of its own, at its design size. */
struct WindowOnPeer : juce::Component
{
    RecordingPeer* peer = nullptr;
    juce::ComponentPeer* createNewPeer (int, void*) override { return peer = new RecordingPeer (*this); }
};

/** The open window's frames, 30 a second, while a pattern plays on a host at 120 BPM: each
    frame the window's timers (its refresh, the scope's, the spectrum's) and the repaint of
    what they marked, with the software renderer. Audio is processed between frames and not
    timed. The share of a core is the frames' time per second of frames. First range: 0 with
    the pad, 1 with the pattern editor open in its place; second: 0 silence playing, 1 noise
    (which the scope and the spectrum draw every frame, whatever else is open). */
void BM_OpenWindowPatternPlaying (benchmark::State& state)
{
    auto processor = std::make_unique<VexiloProcessor>();
    processor->prepareToPlay (48000.0, 512);
    processor->setPattern (0, *korrin::readPattern ("steps=16 size=/16 swing=58 lane=S--.C.G-X.S-T--.").pattern);
    processor->setPluginParameter (korrin::slot::pattern, 1.0f);
    korrin::test::HostTimeline host;
    processor->setPlayHead (&host);
    WindowOnPeer window;
    auto editor = std::make_unique<VexiloEditor> (*processor);
    editor->setSize (800, 990);
    window.setSize (800, 990);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    editor->showPatternEditor (state.range (0) == 1);
    juce::Image image (juce::Image::ARGB, 800, 990, true, juce::SoftwareImageType());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random r (1);
    const auto noise = state.range (1) == 1;
    std::int64_t frames = 0;
    double seconds = 0.0, paintSeconds = 0.0, pixels = 0.0;
    for (auto _ : state)
    {
        for (const auto until = host.sample + 1600; host.sample < until; host.sample += 512) // 1/30 s
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, noise ? 0.5f * (r.nextFloat() - 0.5f) : 0.0f);
            processor->processBlock (buffer, midi);
        }
        const auto start = std::chrono::steady_clock::now();
        editor->timerCallback();
        editor->getSettingsPanel().refresh();
        editor->getScope().refresh();
        editor->getSpectrum().updateSpectrum();
        const auto painted = std::chrono::steady_clock::now();
        for (const auto& area : window.peer->dirty)
            pixels += (double) area.getWidth() * area.getHeight();
        {
            juce::Graphics g (image);
            g.reduceClipRegion (window.peer->dirty);
            window.paintEntireComponent (g, true);
        }
        window.peer->dirty.clear();
        const auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double> (end - start).count();
        paintSeconds += std::chrono::duration<double> (end - painted).count();
        ++frames;
    }
    state.counters["percent_of_a_core"] = 100.0 * seconds / ((double) frames / 30.0);
    state.counters["paint_percent"] = 100.0 * paintSeconds / ((double) frames / 30.0);
    state.counters["repainted_per_frame"] = pixels / (double) frames; // design pixels, overlaps counted twice
    state.SetLabel (juce::String (state.range (0) == 1 ? "pattern editor open" : "pad").toStdString() +
                    (noise ? ", noise playing (the scope and the spectrum drawing it)" : ", silence playing"));
    processor->setPlayHead (nullptr);
    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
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
KORRIN_BENCH (BM_OpenWindowPatternPlaying)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
