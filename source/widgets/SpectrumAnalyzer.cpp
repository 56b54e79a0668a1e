/*
 * Polls the shared analysis from a timer and turns each new spectrum into a path that paint()
 * strokes and fills. updateSpectrum samples the bins at logarithmically spaced frequencies, keeps
 * the levels in displayBins and rebuilds the curve from them; paint() reads just the finished
 * curve. The taps are held by reference, so they must outlive this component.
 */
#include "SpectrumAnalyzer.h"

#include "Theme.h"

SpectrumAnalyzer::SpectrumAnalyzer (const korrin::AnalysisTaps& t) : taps (t), displayBins ((size_t) numPoints, 0.0f)
{
    setBufferedToImage (true); // a window repaint copies the curve until a new spectrum comes
    startTimerHz (20);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    // Stops the callbacks before the curve and bins they write to are destroyed.
    stopTimer();
}

void SpectrumAnalyzer::timerCallback()
{
    // Only a new spectrum changes the picture; without audio there is none to paint.
    if (updateSpectrum())
        repaint();
}

bool SpectrumAnalyzer::updateSpectrum()
{
    // With nothing new, the previous levels and curve stay as they are.
    if (!taps.takeSpectrum())
        return false;

    for (int i = 0; i < numPoints; ++i)
    {
        // The axis uses the bin spacing of a 44.1 kHz rate whatever the actual rate.
        const auto f = 20.0f * std::pow (1000.0f, (float) i / (float) (numPoints - 1));
        // The points run from 20 Hz, bin 0, to 20 kHz, where 20000 / 22050 * 512 = 464.4 gives bin
        // 464. At the low end several neighbouring points read the same bin, which shows as flat
        // steps.
        const auto bin = juce::jlimit (0, 511, (int) (f / 22050.0f * 512.0f));
        displayBins[(size_t) i] = taps.spectrumBins[(size_t) bin].load (std::memory_order_relaxed);
    }

    const auto w = (float) getWidth(), h = (float) getHeight();
    curve.clear();
    // A level of 0 lies on the bottom edge and 1 reaches 88% of the height, leaving headroom
    // above. Points are scaled to the component's size at this moment.
    curve.startNewSubPath (0.0f, h - 0.88f * h * displayBins[0]);
    for (int i = 1; i < numPoints; ++i)
        curve.lineTo ((float) i / (float) (numPoints - 1) * w, h - 0.88f * h * displayBins[(size_t) i]);
    return true;
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    using namespace korrin::theme;
    const auto w = (float) getWidth(), h = (float) getHeight();
    fillDisplayBackground (g, w, h, juce::Colour (0xff100c28), juce::Colour (0xff080518), 16.0f);

    g.setColour (juce::Colour (0xe62e1e60));
    // Eight lines make nine equal rows; the cast to int puts them on whole units so they stay
    // sharp.
    for (int i = 1; i <= 8; ++i)
        horizontalGridLine (g, (float) (int) ((float) i * h / 9.0f), 2.0f, w - 2.0f);
    for (int i = 1; i <= 6; ++i)
        verticalGridLine (g, (float) (int) ((float) i * w / 7.0f), 2.0f, h - 2.0f);

    // The curve is empty until the first spectrum arrives, and until then just the background,
    // grid and frame show.
    if (!curve.isEmpty())
    {
        // The fill closes a copy down to the bottom corners, so the strokes below follow the open
        // curve and don't outline the sides.
        auto area = curve;
        area.lineTo (w, h);
        area.lineTo (0.0f, h);
        area.closeSubPath();
        g.setColour (juce::Colour (0x1f9933ff));
        g.fillPath (area);

        const juce::PathStrokeType glow (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        const juce::PathStrokeType line (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        g.setColour (juce::Colour (0x409933ff));
        g.strokePath (curve, glow);
        g.setColour (juce::Colour (0xffcc55ff));
        g.strokePath (curve, line);
    }

    g.setColour (juce::Colour (0x599933ff));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 16.0f, 1.2f);
}
