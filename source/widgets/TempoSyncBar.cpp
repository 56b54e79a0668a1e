/*
 * Divides the width into five equal segments with one-unit gaps, and uses the same stride for hit
 * testing and painting. A click updates selectedIndex, then reports it through onSelect.
 */
#include "TempoSyncBar.h"

#include "Theme.h"

const char* const TempoSyncBar::kLabels[5] = { "1/2", "1/4", "1/8", "/16", "/32" };

void TempoSyncBar::mouseDown (const juce::MouseEvent& e)
{
    // A gap belongs to the segment on its left. At width 104 a segment is 20 wide and the stride
    // 21, so x = 20 gives 0 and x = 21 gives 1.
    const auto k = (int) ((float) e.x / (segmentWidth() + 1.0f));
    if (k < 0 || k > 4)
        return;
    selectedIndex = k == selectedIndex ? -1 : k;
    repaint();
    // The handler runs after the index has changed, and receives -1 when the click cleared the
    // selection.
    if (onSelect)
        onSelect (selectedIndex);
}

void TempoSyncBar::paint (juce::Graphics& g)
{
    const auto sw = segmentWidth();
    const auto h = (float) getHeight();
    g.setFont (korrin::theme::boldFont (8.5f));

    for (int k = 0; k < 5; ++k)
    {
        const auto x = (float) k * (sw + 1.0f);
        const auto selected = k == selectedIndex;
        g.setColour (juce::Colour (selected ? 0xff220e3c : 0xff1a1230));
        // The fill goes down before the tint, outline and label, which are drawn over it.
        g.fillRoundedRectangle (x, 0.0f, sw, h, 3.0f);
        if (selected)
        {
            g.setColour (juce::Colour (0x1f9933ff));
            g.fillRoundedRectangle (x + 1.0f, 1.0f, sw - 2.0f, h - 2.0f, 2.0f);
        }
        g.setColour (juce::Colour (selected ? 0xff9933ff : 0xff664499));
        g.drawRoundedRectangle (x + 0.5f, 0.5f, sw - 1.0f, h - 1.0f, 3.0f, 1.0f);
        g.setColour (juce::Colour (selected ? 0xffcc88ff : 0xffaa88cc));
        g.drawText (kLabels[k], juce::Rectangle<int> ((int) x, 0, (int) sw, (int) h), juce::Justification::centred, true);
    }
}
