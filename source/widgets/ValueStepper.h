#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>

/** A whole number from a range shown as text between two arrows: a click on the left half
    steps down, on the right half up; the wheel and the arrow keys step too. */
class ValueStepper : public juce::Component, public juce::SettableTooltipClient
{
public:
    ValueStepper (const juce::String& caption, int minimum, int maximum, int step = 1);

    /** How a value reads ("16", "/16T", "66%"); the number itself by default. */
    std::function<juce::String (int)> textOf;
    /** A step by the user: the value it asks for (the owner decides and shows it). */
    std::function<void (int)> onChange;

    /** The value shown; repaints only on a change. */
    void setValue (int v);
    int getValue() const noexcept { return value; }
    /** A new range for the user's steps (the value shown is the owner's to set). */
    void setRange (int lowest, int highest) noexcept
    {
        minimum = lowest;
        maximum = std::max (lowest, highest);
    }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void stepBy (int steps);

    juce::String caption;
    int minimum, maximum, step;
    int value;
};
