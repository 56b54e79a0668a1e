#include "GlitchOscilloscope.h"

#include "Theme.h"

GlitchOscilloscope::GlitchOscilloscope (const korrin::AnalysisTaps& t) : taps (t)
{
    // Three curved strokes of a 512-point trace cost milliseconds: a repaint of the window
    // that leaves the trace as it was copies the last rendering instead.
    setBufferedToImage (true);
    startTimerHz (30);
}

GlitchOscilloscope::~GlitchOscilloscope()
{
    stopTimer();
}

void GlitchOscilloscope::refresh()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto& ring = taps.scopeBuffer;
    // A local copy, so that comparison and path use the same values. Each load is atomic but the
    // set is not: samples written during the loop may mix with older ones.
    std::array<float, korrin::AnalysisTaps::scopeSize> values;
    for (size_t k = 0; k < ring.size(); ++k)
        values[k] = ring[k].load (std::memory_order_relaxed);
    // Size counts too, since the path is in pixels and must be rebuilt after a resize.
    if (!trace.isEmpty() && values == shown && w == shownWidth && h == shownHeight)
        return; // the same trace as painted last time
    shown = values;
    shownWidth = w;
    shownHeight = h;

    const auto cy = 0.5f * h;
    // At height 100, a sample of 1 lands at 50 - 44 = 6 and -1 at 94, leaving a margin at full
    // scale.
    const auto yFor = [&] (size_t k) { return cy - 0.88f * cy * values[k]; };
    trace.clear();
    trace.startNewSubPath (0.0f, yFor (0));
    // Dividing by 511, the last index of 512, puts the final point on the right edge; it must
    // follow scopeSize.
    for (size_t k = 1; k < values.size(); ++k)
        trace.lineTo ((float) k / 511.0f * w, yFor (k));
    repaint();
}

void GlitchOscilloscope::paint (juce::Graphics& g)
{
    using namespace korrin::theme;
    const auto w = (float) getWidth(), h = (float) getHeight();
    fillDisplayBackground (g, w, h, juce::Colour (0xff130e28), juce::Colour (0xff0a0818), 8.0f);

    g.setColour (juce::Colour (0xe62a1a50));
    for (float f : { 0.25f, 0.5f, 0.75f })
        horizontalGridLine (g, (float) (int) (h * f), 2.0f, w - 2.0f);
    for (float f : { 0.25f, 0.5f, 0.75f })
        verticalGridLine (g, (float) (int) (w * f), 2.0f, h - 2.0f);
    g.setColour (juce::Colour (0xe63a1a66));
    horizontalGridLine (g, (float) (int) (h / 2.0f), 2.0f, w - 2.0f);

    if (!trace.isEmpty())
    {
        // Bevelled joints: rounded ones make a jagged trace (noise) three times as costly
        // to fill, and at 512 points across the scope nobody sees the difference.
        const std::pair<juce::uint32, float> strokes[] = { { 0x26ff2299, 6.0f }, { 0x4cff2299, 3.0f }, { 0xffff55bb, 1.5f } };
        for (auto [colour, thickness] : strokes)
        {
            g.setColour (juce::Colour (colour));
            g.strokePath (trace, juce::PathStrokeType (thickness, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
        }
    }

    g.setColour (juce::Colour (0x599933ff));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.2f);
    g.setColour (juce::Colour (0xf2aa88cc));
    g.setFont (boldFont (10.0f));
    g.drawText ("WAVEFORM", juce::Rectangle<float> (6.0f, 4.0f, 70.0f, 11.0f), juce::Justification::left, true);
}
