/*
 * Paints the two button kinds in code, with colours chosen from their state and accent. The
 * latching kind takes its look from the toggle state, which nothing here sets; the momentary kind
 * goes by hover and press alone.
 */
#include "GlitchButtons.h"

#include "Theme.h"

namespace
{
void drawButtonFrame (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (outline);
    // Insetting by half the 1.5 stroke keeps the whole outline inside the bounds, where it is not
    // clipped.
    g.drawRoundedRectangle (bounds.reduced (0.75f), 5.0f, 1.5f);
}

void drawButtonText (juce::Graphics& g, const juce::Button& button, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (korrin::theme::boldFont (10.5f));
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}
} // namespace

GlitchModeButton::GlitchModeButton (const juce::String& buttonText, juce::Colour accent)
    : juce::Button (buttonText), accentColour (accent)
{
    setButtonText (buttonText);
}

// The pressed flag is ignored, so a press shows only through hover and the toggle state.
void GlitchModeButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto on = getToggleState();
    auto background = juce::Colour (on ? 0xff220e3c : 0xff1a1230);
    auto outline = on ? accentColour : juce::Colour (0xff664499);
    auto textColour = on ? accentColour : juce::Colour (0xffaa88cc);
    if (highlighted)
    {
        background = background.brighter (0.25f);
        outline = outline.brighter (0.2f);
        textColour = textColour.brighter (0.3f);
    }

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (bounds, 5.0f);
    // The faint accent wash, 0x12 of 255 or about 7 percent, has to go between fill and outline,
    // which drawButtonFrame draws in one go.
    if (on)
    {
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x12));
        g.fillRoundedRectangle (bounds.reduced (2.0f), 4.0f);
    }
    g.setColour (outline);
    g.drawRoundedRectangle (bounds.reduced (0.75f), 5.0f, 1.5f);
    drawButtonText (g, *this, textColour);
}

GlitchActionButton::GlitchActionButton (const juce::String& buttonText, juce::Colour accent)
    : juce::Button (buttonText), accentColour (accent)
{
    setButtonText (buttonText);
}

void GlitchActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto lit = highlighted || down;
    // Press wins over hover for the fill. At rest the accent is dimmed to about 55 percent for the
    // outline and 70 for the text.
    const auto fill = juce::Colour (down ? 0xff2a0e48 : (highlighted ? 0xff1e1038 : 0xff18122e));
    drawButtonFrame (g, getLocalBounds().toFloat(), fill, lit ? accentColour : accentColour.withAlpha ((juce::uint8) 0x8c));
    drawButtonText (g, *this, lit ? accentColour : accentColour.withAlpha ((juce::uint8) 0xb2));
}
