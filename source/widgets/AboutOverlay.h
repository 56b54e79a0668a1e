#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About card: dims the editor, shows the product facts and which notes play the
    engines with KEYS on, hides on any click. */
class AboutOverlay : public juce::Component
{
public:
    /** One line per engine key, in the engines' order ("36 C1  STUTTER"). */
    juce::StringArray keyMap;

    void mouseDown (const juce::MouseEvent&) override { setVisible (false); }
    void paint (juce::Graphics&) override;
};
