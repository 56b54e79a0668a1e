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

/** An action button too small for a word: a circular arrow, "draw again". */
class RedrawButton : public GlitchActionButton
{
public:
    explicit RedrawButton (juce::Colour accent) : GlitchActionButton ({}, accent) {}

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
