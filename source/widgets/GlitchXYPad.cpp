/*
 * Keeps one point as two values from 0 to 1, with y growing upwards, and draws it as a glowing dot
 * with crosshairs. The mouse moves it through moveTo, which reports to onChange; the owner moves
 * it through setPosition, which does not, so following a parameter is not mistaken for an edit.
 */
#include "GlitchXYPad.h"

#include "Theme.h"

namespace
{
// Limits to 0..1: -0.2 gives 0 and 1.3 gives 1.
float unit (float v)
{
    return v > 0.0f ? std::min (v, 1.0f) : 0.0f; // NaN becomes 0
}
} // namespace

GlitchXYPad::GlitchXYPad()
{
    setBufferedToImage (true); // redrawn only when the position or the hover changes
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

void GlitchXYPad::setPosition (float newX, float newY)
{
    const auto nextX = unit (newX), nextY = unit (newY);
    if (nextX == x && nextY == y)
        return; // the editor's timer sets the same point 30 times a second
    x = nextX;
    y = nextY;
    repaint();
}

void GlitchXYPad::moveTo (const juce::MouseEvent& e)
{
    // Screen y runs downwards, so it is flipped: on a pad 200 by 200, a click at (50, 50) gives x
    // 0.25 and y 0.75. A drag beyond the edge stays at the edge.
    x = unit ((float) e.x / (float) getWidth());
    y = unit (1.0f - (float) e.y / (float) getHeight());
    repaint();
    if (onChange)
        onChange (x, y);
}

void GlitchXYPad::mouseDown (const juce::MouseEvent& e)
{
    // Comes before the first onChange, so the owner can open a gesture that mouseUp then closes.
    if (onDragStart)
        onDragStart();
    moveTo (e);
}

void GlitchXYPad::mouseUp (const juce::MouseEvent&)
{
    if (onDragEnd)
        onDragEnd();
}

void GlitchXYPad::mouseDrag (const juce::MouseEvent& e)
{
    moveTo (e);
}

void GlitchXYPad::paint (juce::Graphics& g)
{
    using namespace korrin::theme;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto px = x * w, py = (1.0f - y) * h;

    fillDisplayBackground (g, w, h, juce::Colour (0xff130e28), juce::Colour (0xff0a0818), 8.0f);

    g.setColour (juce::Colour (0xe62a1a50));
    for (int i = 1; i <= 5; ++i)
    {
        verticalGridLine (g, (float) (int) ((float) i * w / 6.0f), 2.0f, h - 2.0f);
        horizontalGridLine (g, (float) (int) ((float) i * h / 6.0f), 2.0f, w - 2.0f);
    }
    g.setColour (juce::Colour (0x803a1a6a));
    g.drawLine (0.0f, h, w, 0.0f, 1.0f);
    g.drawLine (0.0f, h / 2.0f, w / 2.0f, 0.0f, 1.0f);
    g.drawLine (w / 2.0f, h, w, h / 2.0f, 1.0f);

    g.setColour (juce::Colour (0x389933ff));
    g.drawLine (px, 2.0f, px, h - 2.0f, 1.0f);
    g.drawLine (2.0f, py, w - 2.0f, py, 1.0f);
    // A bar from the dot to the bottom shows the height; near zero it would be a sliver, so it is
    // left out.
    if (y > 0.02f)
    {
        g.setColour (juce::Colour (0x1a9933ff));
        g.fillRect (juce::Rectangle<float> (px - 1.5f, py, 3.0f, h - py));
    }

    const auto circle = [px, py] (float diameter)
    { return juce::Rectangle<float> (px - diameter * 0.5f, py - diameter * 0.5f, diameter, diameter); };
    // The discs share a centre, so their faint fills add up inwards: about 12 percent opacity at
    // the outer rim, about 27 within the smallest.
    const std::pair<juce::uint32, float> glow[] = {
        { 0x1f9933ff, 68.0f }, { 0x179933ff, 54.0f }, { 0x0f9933ff, 40.0f }, { 0x089933ff, 26.0f }
    };
    for (auto [colour, diameter] : glow)
    {
        g.setColour (juce::Colour (colour));
        g.fillEllipse (circle (diameter));
    }
    g.setColour (juce::Colour (0x669933ff));
    g.drawEllipse (circle (22.0f), 1.2f);
    g.setColour (juce::Colour (0xffff2299));
    g.fillEllipse (circle (10.0f));
    g.setColour (juce::Colour (0xffffbbdd));
    g.fillEllipse (circle (5.0f));

    g.setColour (juce::Colour (0x739933ff));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.2f);
    g.setColour (juce::Colour (0xf2aa88cc));
    g.setFont (boldFont (9.5f));
    // The arrows are UTF-8 bytes, hence fromUTF8 and not the plain constructor.
    g.drawText (juce::String::fromUTF8 ("RATE \xe2\x86\x92"), juce::Rectangle<float> (4.0f, (float) ((int) h - 14), 56.0f, 12.0f),
                juce::Justification::left, true);
    g.drawText (juce::String::fromUTF8 ("\xe2\x86\x91 AMOUNT"), juce::Rectangle<float> (4.0f, 4.0f, 60.0f, 12.0f),
                juce::Justification::left, true);
}
