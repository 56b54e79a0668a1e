#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About card: dims the editor, shows the product facts, hides on any click. */
class AboutOverlay : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }
    void paint (juce::Graphics&) override;
};
