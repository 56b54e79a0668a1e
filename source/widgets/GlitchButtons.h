#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Latching button (engines, FILTER, FREEZE, REVERSE): lit in its accent when on. */
class GlitchModeButton : public juce::Button
{
public:
    GlitchModeButton (const juce::String& text, juce::Colour accent);

    juce::Colour accentColour;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Momentary command button (RANDOMIZE). */
class GlitchActionButton : public juce::Button
{
public:
    GlitchActionButton (const juce::String& text, juce::Colour accent);

    juce::Colour accentColour;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
