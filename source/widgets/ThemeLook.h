#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The theme for what JUCE draws itself: the menus and tooltips the window opens, in the
    panels' colours and the theme's fonts instead of JUCE's default grey. */
class ThemeLook : public juce::LookAndFeel_V4
{
public:
    ThemeLook();

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
};
