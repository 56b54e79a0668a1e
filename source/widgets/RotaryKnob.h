#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A painted knob with a 270-degree scale of fifteen dots, a pointer, a value arc, its
    value in the centre and its name above. It keeps its own value: drags and wheel steps
    report changes through onValueChange; setValue never does. */
class RotaryKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    RotaryKnob (const juce::String& label, float minimum, float maximum, float initialValue);

    std::function<void (float)> onValueChange;
    std::function<juce::String (float)> valueToText;
    std::function<void()> onGestureStart;
    std::function<void()> onGestureEnd;

    /** Owner side: limits to the range, repaints on a change, calls nothing back. */
    void setValue (float newValue);

    float getValue() const noexcept { return value; }
    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }
    const juce::String& getLabel() const noexcept { return label; }

    /** The text shown in the knob's centre for the current value. */
    juce::String getValueText() const;

    /** Built-in value formatting chosen by a knob label. */
    static juce::String formatValue (const juce::String& label, float value);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    float limit (float v) const noexcept;
    float normalised() const noexcept { return (value - minimum) / (maximum - minimum); }
    void turnBy (float degrees);
    void paintDots (juce::Graphics&, float cx, float cy, float ringRadius) const;
    void paintBody (juce::Graphics&, float cx, float cy, float radius) const;

    static const char* const names[12];

    juce::String label;
    float minimum, maximum;
    float value;
    int lastX = 0, lastY = 0;
    bool hover = false;
};
