/*
 * Shows a caption and a whole number between two arrows, and offers stepped values to its owner.
 * Presses, wheel moves and arrow keys all reach stepBy, which limits the new value and hands it to
 * onChange without storing it. The number on screen changes only when setValue is called, so the
 * owner has to call that to accept a step.
 */
#include "ValueStepper.h"

#include "Theme.h"

#include <tuple>
#include <utility>

namespace
{
const juce::Colour fill (0xff1a1230), outline (0xff664499), captionColour (0xffaa88cc), valueColour (0xffffcc55);

void arrow (juce::Graphics& g, juce::Rectangle<float> area, bool right)
{
    const auto c = area.getCentre();
    juce::Path p;
    // The sign mirrors the triangle: its base stands at c.x - d and its tip at c.x + d.
    const auto d = right ? 2.5f : -2.5f;
    p.addTriangle (c.x - d, c.y - 3.5f, c.x - d, c.y + 3.5f, c.x + d, c.y);
    g.fillPath (p);
}
} // namespace

ValueStepper::ValueStepper (const juce::String& text, int lo, int hi, int by)
    : caption (text), minimum (lo), maximum (hi), step (by), value (lo)
{
    setWantsKeyboardFocus (true);
}

// Does not call onChange, so an owner can call this from inside that callback without a loop.
void ValueStepper::setValue (int v)
{
    if (v == value)
        return;
    value = v;
    repaint();
}

void ValueStepper::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (hasKeyboardFocus (false) ? juce::Colours::white.withAlpha (0.6f) : outline);
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (captionColour);
    // Taking the arrows off both ends also narrows the area, leaving the texts the full width less
    // 18.
    arrow (g, area.removeFromLeft (9.0f), false);
    arrow (g, area.removeFromRight (9.0f), true);
    const auto text = textOf != nullptr ? textOf (value) : juce::String (value);
    auto font = korrin::theme::boldFont (9.5f);
    // Captures the font by reference, so a second call measures with the reduced one. The space
    // added to the caption is the gap before the value.
    const auto widths = [&]
    {
        return std::pair{ caption.isEmpty() ? 0.0f : (float) korrin::theme::runWidth (font, caption + " "),
                          (float) korrin::theme::runWidth (font, text) };
    };
    auto [captionWidth, textWidth] = widths();
    if (const auto wanted = captionWidth + textWidth + 1.0f; wanted > area.getWidth()) // smaller, to fit
    {
        // Shrinks in proportion: 75 wanted in a width of 60 gives 9.5 * 60 / 75 = 7.6. Below 6.5
        // it stops shrinking and the texts may still be too wide, which is why the run's width is
        // capped again below.
        font = korrin::theme::boldFont (std::max (6.5f, 9.5f * area.getWidth() / wanted));
        std::tie (captionWidth, textWidth) = widths();
    }
    g.setFont (font);
    auto run = area.withSizeKeepingCentre (std::min (area.getWidth(), captionWidth + textWidth + 1.0f), area.getHeight());
    g.drawText (caption, run.removeFromLeft (captionWidth), juce::Justification::centredLeft, false);
    g.setColour (valueColour);
    g.drawText (text, run, juce::Justification::centredLeft, false);
}

void ValueStepper::stepBy (int steps)
{
    // With a step of 5 and a maximum of 300, a step up from 298 offers 300; another from 300
    // offers nothing.
    const auto next = juce::jlimit (minimum, maximum, value + steps * step);
    if (next != value && onChange != nullptr)
        onChange (next);
}

void ValueStepper::mouseDown (const juce::MouseEvent& e)
{
    // The whole left half steps down and the rest steps up, not just the arrows.
    stepBy (e.position.x < (float) getWidth() * 0.5f ? -1 : 1);
}

void ValueStepper::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A reversed wheel has its sign turned back, so the same physical movement steps the same way
    // under either scroll setting. Purely horizontal movement has a deltaY of 0 and does nothing.
    if (wheel.deltaY != 0.0f)
        stepBy ((wheel.deltaY > 0.0f) != wheel.isReversed ? 1 : -1);
}

bool ValueStepper::keyPressed (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const auto code = key.getKeyCode();
    if (code == K::leftKey || code == K::downKey || code == K::rightKey || code == K::upKey)
    {
        stepBy (code == K::rightKey || code == K::upKey ? 1 : -1);
        return true;
    }
    // Returning false lets JUCE offer the key to the parent components.
    return false;
}
