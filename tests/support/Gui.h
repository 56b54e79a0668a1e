#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korrin::test
{

/** A mouse event at (x, y) in `component`'s own coordinates, as JUCE would deliver it,
    with the keys and buttons `mods` held. */
inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
}

/** Paints a component at scale 1 into an ARGB image. */
inline juce::Image paintOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** True when two colours differ by at most `tolerance` in every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** `top` with its alpha laid over an opaque `bottom`. */
inline juce::Colour over (juce::Colour top, juce::Colour bottom)
{
    return bottom.overlaidWith (top);
}

} // namespace korrin::test
