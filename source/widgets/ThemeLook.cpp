/*
 * Sets the colours that JUCE's stock menu and tooltip drawing looks up, and overrides the menu
 * parts that colours alone can't change. The constructor covers item text, highlights and
 * tooltips; the overrides supply the font, background and section headers.
 */
#include "ThemeLook.h"

#include "Theme.h"

namespace
{
const juce::Colour body (0xff18122e);    // the About card's
const juce::Colour frame (0xff9933ff);   // its outline
const juce::Colour text (0xffeeddff);    // its values
const juce::Colour caption (0xffffcc55); // the panels' captions
} // namespace

ThemeLook::ThemeLook()
{
    using M = juce::PopupMenu;
    setColour (M::backgroundColourId, body);
    setColour (M::textColourId, text);
    setColour (M::headerTextColourId, caption);
    // Translucent, so the highlighted row is a blend of this colour and the menu background
    // beneath it.
    setColour (M::highlightedBackgroundColourId, frame.withAlpha (0.45f));
    setColour (M::highlightedTextColourId, juce::Colours::white);
    setColour (juce::TooltipWindow::backgroundColourId, body);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, frame);
}

juce::Font ThemeLook::getPopupMenuFont()
{
    return korrin::theme::plainFont (15.0f);
}

void ThemeLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (body);
    g.setColour (frame.withAlpha (0.8f));
    // Drawn after the fill, which would otherwise cover it; the one-pixel outline lies inside the
    // menu's bounds.
    g.drawRect (0, 0, width, height, 1);
}

void ThemeLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    g.setFont (korrin::theme::boldFont (12.0f));
    g.setColour (caption);
    // Trimming the top and aligning to the bottom places the name nearer the items it heads than
    // those above.
    g.drawFittedText (name, area.reduced (12, 0).withTrimmedTop (4), juce::Justification::bottomLeft, 1);
}
