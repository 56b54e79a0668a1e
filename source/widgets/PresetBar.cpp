/*
 * Turns a click's horizontal position into one of three callbacks and draws the strip those clicks
 * land on. The owner passes in the name and edited flag through setPresetName; clicks change
 * nothing here and just call out. The hit test and the painting share arrowWidth, so a change to
 * it moves both together.
 */
#include "PresetBar.h"

#include "Theme.h"

PresetBar::PresetBar()
{
    setTooltip ("Presets: the arrows step through them, the name opens the list and \"Save preset...\".");
}

void PresetBar::setPresetName (const juce::String& name, bool edited)
{
    // Skipping an unchanged state lets the owner call this repeatedly without causing repaints.
    if (name == presetName && edited == isEdited)
        return;
    presetName = name;
    isEdited = edited;
    repaint();
}

juce::String PresetBar::getShownText() const
{
    return presetName + (isEdited ? " *" : "");
}

void PresetBar::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.position.x;
    // The three callbacks have one type, so the reference binds to the member itself without
    // copying it. At width 200, x = 21 goes to onPrevious, x = 179 to onNext, and 22 to 178
    // inclusive to onMenu.
    const auto& call = x < arrowWidth ? onPrevious : (x > (float) getWidth() - arrowWidth ? onNext : onMenu);
    if (call)
        call();
}

void PresetBar::paint (juce::Graphics& g)
{
    using namespace korrin::theme;
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xff1a0f2e));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (juce::Colour (0x99aa44ff));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    const auto h = bounds.getHeight();
    const auto arrow = [&g, h] (float cx, bool left)
    {
        juce::Path p;
        // h is one less than the component's height because of the half-pixel inset; adding 0.5
        // puts cy back on the true middle.
        const auto cy = h * 0.5f + 0.5f, s = h * 0.18f;
        p.addTriangle (cx + (left ? s : -s), cy - s, cx + (left ? s : -s), cy + s, cx + (left ? -s : s), cy);
        g.fillPath (p);
    };
    g.setColour (juce::Colour (0xffdd66ff));
    arrow (arrowWidth * 0.5f, true);
    arrow ((float) getWidth() - arrowWidth * 0.5f, false);
    g.drawVerticalLine ((int) arrowWidth, 3.0f, h - 2.0f);
    g.drawVerticalLine (getWidth() - (int) arrowWidth, 3.0f, h - 2.0f);

    g.setColour (juce::Colour (0xffff44aa));
    g.setFont (boldFont (11.0f));
    // The right side loses 12 more than the left to keep the name off the menu's arrow, which
    // spans 6.5 to 13.5 units inside the right-hand section.
    const auto text = bounds.withTrimmedLeft (arrowWidth + 4.0f).withTrimmedRight (arrowWidth + 16.0f);
    g.drawFittedText (getShownText(), text.toNearestInt(), juce::Justification::centred, 1);
    // The menu's arrow, just inside the right-hand arrow.
    juce::Path menu;
    const auto mx = (float) getWidth() - arrowWidth - 10.0f, my = h * 0.5f;
    menu.addTriangle (mx - 3.5f, my - 2.0f, mx + 3.5f, my - 2.0f, mx, my + 2.5f);
    g.setColour (juce::Colour (0xffcc99ff));
    g.fillPath (menu);
}
