#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Rate (x, left to right) against amount (y, bottom to top), both 0..1: reports every
    press and drag, and the start and end of each drag; draws a glowing dot with crosshairs
    over a grid. */
class GlitchXYPad : public juce::Component
{
public:
    GlitchXYPad();

    std::function<void (float, float)> onChange;
    std::function<void()> onDragStart; // the press, before its first onChange
    std::function<void()> onDragEnd;   // the release

    /** Owner side: limits both to 0..1 and repaints; calls nothing back. */
    void setPosition (float newX, float newY);

    float getX01() const noexcept { return x; }
    float getY01() const noexcept { return y; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void moveTo (const juce::MouseEvent&);

    float x = 0.09f, y = 0.0f;
};
