#pragma once

#include "ControlAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VexiloProcessor;

/** The glitch core's opt-in settings: SMOOTH (a knob) and the EXACT, KEYS, GRID, REPEAT and
    PATTERN switches, beside REPEAT the button that draws the project a new seed, and beside
    PATTERN the number of the chosen pattern. They have no host parameter, so the panel writes
    the processor's slots itself and follows them (a preset, a restored state or a note that
    picks a pattern may change them) 30 times a second. */
class GlitchSettingsPanel : public juce::Component, private juce::Timer
{
public:
    explicit GlitchSettingsPanel (VexiloProcessor& processor);

    static constexpr int numSwitches = 5;
    /** The slot of switch `i`: EXACT, KEYS, GRID, REPEAT, PATTERN. */
    static int switchSlot (int i) noexcept;

    RotaryKnob& getSmoothKnob() const noexcept { return *smooth->getKnob(); }
    GlitchModeButton& getSwitch (int i) const noexcept { return *switches[(size_t) i]->getSwitch(); }
    /** Draws a new seed, as one edit the processor's undo manager can take back. */
    RedrawButton& getNewSeedButton() const noexcept { return *newSeed; }
    /** The chosen pattern's number, 1 to 12. */
    juce::String getPatternNumberText() const { return patternNumber.getText(); }

    /** Copies the processor's values into the controls. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { refresh(); }

    std::unique_ptr<ControlAttachment> smooth;
    std::array<std::unique_ptr<ControlAttachment>, numSwitches> switches;
    std::unique_ptr<RedrawButton> newSeed;
    juce::Label patternNumber;
    VexiloProcessor& processor;
};
