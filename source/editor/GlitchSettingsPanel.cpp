#include "GlitchSettingsPanel.h"

#include "ParameterTable.h"
#include "Theme.h"
#include "VexiloProcessor.h"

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
    constexpr int slots[numSwitches] = { korrin::slot::exact, korrin::slot::keys, korrin::slot::grid };
    return slots[i];
}

GlitchSettingsPanel::GlitchSettingsPanel (VexiloProcessor& p, std::unique_ptr<RotaryKnob> smoothKnob)
    : processor (p), smooth (std::move (smoothKnob))
{
    smooth->onValueChange = [this] (float v) { processor.setPluginParameter (korrin::slot::smooth, v); };
    addAndMakeVisible (*smooth);

    for (int i = 0; i < numSwitches; ++i)
    {
        const auto& entry = korrin::parameterTable()[(size_t) switchSlot (i)];
        auto& button = switches[(size_t) i];
        button = std::make_unique<GlitchModeButton> (entry.knobLabel, accent);
        button->setClickingTogglesState (true);
        button->setTooltip (entry.tooltip);
        button->onClick = [this, i]
        { processor.setPluginParameter (switchSlot (i), switches[(size_t) i]->getToggleState() ? 1.0f : 0.0f); };
        addAndMakeVisible (*button);
    }
    refresh();
    startTimerHz (30);
}

void GlitchSettingsPanel::refresh()
{
    smooth->setValue (processor.getPluginParameter (korrin::slot::smooth));
    for (int i = 0; i < numSwitches; ++i)
        switches[(size_t) i]->setToggleState (processor.getPluginParameter (switchSlot (i)) > 0.5f, juce::dontSendNotification);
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
    area.removeFromTop (captionHeight);
    smooth->setBounds (area.removeFromTop (knobHeight));
    area.removeFromTop (switchGap);
    for (auto& button : switches)
    {
        button->setBounds (area.removeFromTop (switchHeight).reduced (4, 0));
        area.removeFromTop (switchGap);
    }
}
