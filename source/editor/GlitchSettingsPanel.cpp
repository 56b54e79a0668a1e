/*
 * Builds a panel of one knob, five switches, a seed button and a pattern number, with the knob and
 * switches tied to processor slots through ControlAttachment. The constructor makes the children,
 * resized places them, and from then on the timer's refresh copies the processor's values in, so
 * changes made elsewhere show up by polling. The order in switchSlot decides both which slot a
 * switch drives and which row it gets.
 */
#include "GlitchSettingsPanel.h"

#include "ParameterTable.h"
#include "Theme.h"
#include "VexiloProcessor.h"

namespace
{
constexpr int captionHeight = 14;
constexpr int knobHeight = 54;
constexpr int switchHeight = 15;
constexpr int switchGap = 3;
constexpr int newSeedWidth = 24;        // beside REPEAT
const juce::Colour accent (0xffaa44ff); // the GLITCH panel's
} // namespace

// The index is not checked, so it must be 0 to 4. Reordering the list also means changing resized,
// which finds REPEAT at 3 and PATTERN at 4.
int GlitchSettingsPanel::switchSlot (int i) noexcept
{
    constexpr int slots[numSwitches] = { korrin::slot::exact, korrin::slot::keys, korrin::slot::grid, korrin::slot::repeat,
                                         korrin::slot::pattern };
    return slots[i];
}

GlitchSettingsPanel::GlitchSettingsPanel (VexiloProcessor& p) : processor (p)
{
    using korrin::window::ControlKind;
    // The bounds stay empty because resized sets the control's place.
    smooth = std::make_unique<ControlAttachment> (processor,
                                                  korrin::window::ControlRow{ ControlKind::knob, {}, korrin::slot::smooth });
    addAndMakeVisible (smooth->getControl());
    for (int i = 0; i < numSwitches; ++i)
    {
        korrin::window::ControlRow row{ ControlKind::toggle, {}, switchSlot (i) };
        row.accent = accent.getARGB();
        switches[(size_t) i] = std::make_unique<ControlAttachment> (processor, row);
        addAndMakeVisible (switches[(size_t) i]->getControl());
    }
    newSeed = std::make_unique<RedrawButton> (accent);
    newSeed->setTooltip ("Draw a new seed: REPEAT's glitches change, and then repeat as the new ones (Ctrl+Z takes it back).");
    newSeed->onClick = [this] { processor.rerollSeed(); };
    addAndMakeVisible (*newSeed);
    patternNumber.setFont (korrin::theme::boldFont (10.0f));
    patternNumber.setJustificationType (juce::Justification::centred);
    patternNumber.setColour (juce::Label::textColourId, juce::Colour (0xffffcc55));
    patternNumber.setTooltip ("The chosen pattern (notes C3 to B3 pick patterns 1 to 12 while PATTERN is on).");
    addAndMakeVisible (patternNumber);
    // Fills the controls before the first timer tick, so they do not open with stale values.
    refresh();
    startTimerHz (30);
}

void GlitchSettingsPanel::refresh()
{
    smooth->refresh();
    for (auto& control : switches)
        control->refresh();
    // Patterns count from 0 in the processor and from 1 on the label.
    patternNumber.setText (juce::String (processor.getChosenPattern() + 1), juce::dontSendNotification);
}

void GlitchSettingsPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (accent.withAlpha (0.08f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (accent.withAlpha (0.45f));
    // Half a pixel inward keeps the one-pixel outline wholly inside the panel.
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0xffffcc55));
    g.setFont (korrin::theme::boldFont (10.0f));
    g.drawText ("TIGHT", area.withHeight ((float) captionHeight), juce::Justification::centred, true);
}

// Takes strips from the top: 14 + 54 + 3 + 5 * (15 + 3) = 161 units of height in all.
void GlitchSettingsPanel::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (captionHeight);
    smooth->getControl().setBounds (area.removeFromTop (knobHeight));
    area.removeFromTop (switchGap);
    for (auto& control : switches)
    {
        auto row = area.removeFromTop (switchHeight).reduced (4, 0);
        // The side control must be cut from the row before the switch is given what is left, or
        // the two would overlap.
        if (control == switches[3])
            newSeed->setBounds (row.removeFromRight (newSeedWidth).withTrimmedLeft (2));
        if (control == switches[4])
            patternNumber.setBounds (row.removeFromRight (newSeedWidth));
        control->getControl().setBounds (row);
        area.removeFromTop (switchGap);
    }
}
