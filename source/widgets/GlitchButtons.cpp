/*
 * Paints the editor's buttons from the state JUCE passes in and the accent colour, keeping no
 * drawing state of their own. The latching kind takes its look from the toggle state, the
 * momentary kind from hover and press. The redraw button lets the momentary kind paint first and
 * adds its arrow on top. accentColour is public and read at each paint, so a new value shows at
 * the next repaint.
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
    // Inset by half the 1.5 stroke, so that the line's outer edge meets the bounds instead of
    // being clipped by them.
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

void GlitchModeButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto on = getToggleState();
    auto background = juce::Colour (on ? 0xff220e3c : 0xff1a1230);
    auto outline = on ? accentColour : juce::Colour (0xff664499);
    auto textColour = on ? accentColour : juce::Colour (0xffaa88cc);
    // Brightens whichever set was chosen above, so hovering keeps on and off distinguishable.
    if (highlighted)
    {
        background = background.brighter (0.25f);
        outline = outline.brighter (0.2f);
        textColour = textColour.brighter (0.3f);
    }

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (bounds, 5.0f);
    if (on)
    {
        // A faint wash of the accent, 18 of 255 or about 7%. It goes between fill and outline,
        // which drawButtonFrame paints in one go. The cast selects the 0 to 255 overload of
        // withAlpha; a bare int would be ambiguous with the float one.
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
    // Press is tested before hover, as a pressed button is usually hovered too.
    const auto fill = juce::Colour (down ? 0xff2a0e48 : (highlighted ? 0xff1e1038 : 0xff18122e));
    drawButtonFrame (g, getLocalBounds().toFloat(), fill, lit ? accentColour : accentColour.withAlpha ((juce::uint8) 0x8c));
    drawButtonText (g, *this, lit ? accentColour : accentColour.withAlpha ((juce::uint8) 0xb2));
}

void RedrawButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    GlitchActionButton::paintButton (g, highlighted, down);
    const auto lit = highlighted || down;
    const auto area = getLocalBounds().toFloat();
    // Scaled to the shorter side, so the arrow fits a button of any shape: 20 by 30 gives a radius
    // of 6.
    const auto r = std::min (area.getWidth(), area.getHeight()) * 0.3f;
    const auto c = area.getCentre();
    // Three quarters of a circle, clockwise from the top, and the arrow's head at its end.
    juce::Path arc;
    // In radians: the arc starts about 20 degrees past the top and stops about 52 degrees short of
    // a full turn, which leaves the gap.
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.35f, juce::MathConstants<float>::twoPi - 0.9f, true);
    g.setColour (lit ? accentColour : accentColour.withAlpha ((juce::uint8) 0xb2));
    g.strokePath (arc, juce::PathStrokeType (1.4f));
    // Read from the path, so the head follows the arc if its angles or radius change.
    const auto end = arc.getCurrentPosition();
    // A path of its own, because the head is filled while the arc is only stroked; filling both
    // would close the arc into a solid shape.
    juce::Path head;
    head.addTriangle (end.x - r * 0.55f, end.y - r * 0.1f, end.x + r * 0.45f, end.y - r * 0.1f, end.x - r * 0.05f,
                      end.y + r * 0.6f);
    g.fillPath (head);
}
