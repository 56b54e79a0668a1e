/*
 * Stacks one knob and a column of switches under a title, each run by a ControlAttachment built
 * from a row made here instead of taken from the window's table. The attachments write edits to
 * the processor, and a timer calls refresh() to bring outside changes back. The timer starts last
 * because refresh() needs all the attachments to exist.
 */
#include "GlitchSettingsPanel.h"

#include "ParameterTable.h"
#include "Theme.h"

namespace
{
constexpr int captionHeight = 14;
constexpr int knobHeight = 80;
constexpr int switchHeight = 17;
constexpr int switchGap = 4;
const juce::Colour accent (0xffaa44ff); // the GLITCH panel's
} // namespace

int GlitchSettingsPanel::switchSlot (int i) noexcept
{
    // This order is also the order on screen, top to bottom. `i` is not checked and must lie in 0
    // to numSwitches - 1.
    constexpr int slots[numSwitches] = { korrin::slot::exact, korrin::slot::keys, korrin::slot::grid };
    return slots[i];
}

GlitchSettingsPanel::GlitchSettingsPanel (VexiloProcessor& processor)
{
    using korrin::window::ControlKind;
    smooth = std::make_unique<ControlAttachment> (processor,
                                                  korrin::window::ControlRow{ ControlKind::knob, {}, korrin::slot::smooth });
    addAndMakeVisible (smooth->getControl());
    for (int i = 0; i < numSwitches; ++i)
    {
        // The bounds stay empty because resized() places the control, and without a caption the
        // switch takes its slot's label.
        korrin::window::ControlRow row{ ControlKind::toggle, {}, switchSlot (i) };
        row.accent = accent.getARGB();
        switches[(size_t) i] = std::make_unique<ControlAttachment> (processor, row);
        addAndMakeVisible (switches[(size_t) i]->getControl());
    }
    refresh();
    startTimerHz (30);
}

void GlitchSettingsPanel::refresh()
{
    smooth->refresh();
    for (auto& control : switches)
        control->refresh();
}

void GlitchSettingsPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (accent.withAlpha (0.08f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (accent.withAlpha (0.45f));
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0xffffcc55));
    g.setFont (korrin::theme::boldFont (10.0f));
    g.drawText ("TIGHT", area.withHeight ((float) captionHeight), juce::Justification::centred, true);
}

void GlitchSettingsPanel::resized()
{
    auto area = getLocalBounds();
    // The stack needs 14 + 80 + 4 + 3 * (17 + 4) = 161 units, one less than the 162 the window's
    // table gives the panel.
    area.removeFromTop (captionHeight);
    smooth->getControl().setBounds (area.removeFromTop (knobHeight));
    area.removeFromTop (switchGap);
    for (auto& control : switches)
    {
        control->getControl().setBounds (area.removeFromTop (switchHeight).reduced (4, 0));
        area.removeFromTop (switchGap);
    }
}
