#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The header's preset bar: previous and next arrows, the current preset's name (with a
    star once it is edited) and the menu's arrow. Each part reports a click. */
class PresetBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    PresetBar();

    std::function<void()> onPrevious, onNext, onMenu;

    void setPresetName (const juce::String& name, bool edited);
    juce::String getShownText() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    static constexpr float arrowWidth = 22.0f;

    juce::String presetName{ "Default" };
    bool isEdited = false;
};
