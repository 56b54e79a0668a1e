#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Five note divisions side by side; a click selects one, a click on the selected one
    clears the selection (-1). */
class TempoSyncBar : public juce::Component
{
public:
    static const char* const kLabels[5];

    std::function<void (int)> onSelect;
    int selectedIndex = -1;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float segmentWidth() const noexcept { return ((float) getWidth() - 4.0f) / 5.0f; }
};
