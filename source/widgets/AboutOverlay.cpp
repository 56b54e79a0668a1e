/*
 * Draws a fixed-size card in the middle of the component, in one pass from back to front, so a
 * later call paints over an earlier one. Positions are offsets from the card's top left corner,
 * and the sections sit at fixed heights: one that grows needs those below it moved by hand. The
 * key lines are read from keyMap at each paint, so a change made while the card is visible needs a
 * repaint.
 */
#include "AboutOverlay.h"

#include "Theme.h"

void AboutOverlay::paint (juce::Graphics& g)
{
    using namespace korrin::theme;
    using R = juce::Rectangle<float>;
    const auto w = getWidth(), h = getHeight();
    constexpr float cardHeight = 360.0f;
    // Halved as integers, so the card's edges stay on whole units: a width of 801 gives 441 / 2 =
    // 220.
    const auto px = (float) ((w - 360) / 2), py = (float) ((h - (int) cardHeight) / 2);
    const auto text = [&g] (juce::uint32 colour, const juce::Font& font, const juce::String& s, R area, juce::Justification j)
    {
        g.setColour (juce::Colour (colour));
        g.setFont (font);
        g.drawText (s, area, j, true);
    };

    g.setColour (juce::Colour (0x99000000));
    g.fillRoundedRectangle (R (0, 0, (float) w, (float) h), 8.0f);
    g.setColour (juce::Colour (0xff18122e));
    g.fillRoundedRectangle (R (px, py, 360, cardHeight), 10.0f);
    g.setColour (juce::Colour (0xff9933ff));
    g.drawRoundedRectangle (R (px, py, 360, cardHeight), 10.0f, 1.0f);
    g.setColour (juce::Colour (0xff13082a));
    g.fillRoundedRectangle (R (px, py, 360, 44), 10.0f);
    // Squares off the header's lower corners, which the rounded fill above leaves curved; its top
    // corners keep the card's radius.
    g.fillRect (R (px, py + 24, 360, 20));
    g.setColour (juce::Colour (0x809933ff));
    horizontalGridLine (g, py + 44, px, px + 360);

    const auto title = boldFont (22.0f);
    text (0xffcc44ff, title, "Korrin ", R (px + 16, py + 10, 170, 28), juce::Justification::left);
    // Starts where the first word ends, trailing space included, so the two colours read as one
    // title.
    text (0xffff2299, title, "Drift", R (px + 16 + (float) runWidth (title, "Korrin "), py + 10, 100, 28),
          juce::Justification::left);
    text (0xff9966cc, plainFont (12.0f), "Real-time glitch and stutter processor", R (px + 16, py + 56, 328, 16),
          juce::Justification::left);

    const std::pair<const char*, const char*> rows[] = {
        { "Version", KORRIN_VERSION_TEXT }, { "Developer", "Orlenn" }, { "Format", KORRIN_FORMATS_TEXT }, { "Built with", "JUCE" }
    };
    auto y = py + 84;
    for (auto [label, value] : rows)
    {
        text (0xffaa88cc, plainFont (13.0f), label, R (px + 16, y, 120, 18), juce::Justification::left);
        text (0xffeeddff, plainFont (13.0f), value, R (px + 140, y, 204, 18), juce::Justification::left);
        // Four rows start at 84, 106, 128 and 150 and end at 168; a fifth would run into the rule
        // at 176.
        y += 22;
    }

    g.setColour (juce::Colour (0x339933ff));
    horizontalGridLine (g, py + 176, px + 16, px + 344);
    text (0xff8a78b0, plainFont (12.0f), "Six glitch engines with XY pad and MIDI control.", R (px + 16, py + 184, 328, 16),
          juce::Justification::left);
    text (0xffaa88cc, plainFont (12.0f), "With KEYS on, these notes play the engines while held:", R (px + 16, py + 206, 328, 16),
          juce::Justification::left);
    // The integer division picks the column and the remainder the row: i = 4 lands at px + 188, py
    // + 244. A seventh entry would open a third column at px + 352, past the card's edge.
    for (int i = 0; i < keyMap.size(); ++i) // two columns of three
        text (0xffeeddff, plainFont (12.0f), keyMap[i],
              R (px + 24 + 164 * (float) (i / 3), py + 226 + 18 * (float) (i % 3), 156, 16), juce::Justification::left);
    g.setColour (juce::Colour (0x339933ff));
    horizontalGridLine (g, py + 288, px + 16, px + 344);
    text (0xff9977bb, plainFont (11.0f), juce::String::fromUTF8 ("\xc2\xa9 2026 Orlenn. All rights reserved."),
          R (px + 16, py + 296, 328, 16), juce::Justification::left);
    text (0xb29977bb, plainFont (11.0f), "click anywhere to close", R (px, py + 328, 360, 16), juce::Justification::centred);
}
