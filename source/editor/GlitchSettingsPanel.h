#pragma once

#include "GlitchButtons.h"
#include "RotaryKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VexiloProcessor;

/** The glitch core's opt-in settings: SMOOTH (a knob) and the EXACT, KEYS and GRID switches.
    They have no host parameter, so the panel writes the processor's slots itself and follows
    them (a preset or a restored state may change them) 30 times a second. */
class GlitchSettingsPanel : public juce::Component, private juce::Timer
{
public:
    /** `smoothKnob` is the SMOOTH slot's knob, made as the window makes every knob. */
    GlitchSettingsPanel (VexiloProcessor& processor, std::unique_ptr<RotaryKnob> smoothKnob);

    static constexpr int numSwitches = 3;
    /** The slot of switch `i`: EXACT, KEYS, GRID. */
    static int switchSlot (int i) noexcept;

    RotaryKnob& getSmoothKnob() const noexcept { return *smooth; }
    GlitchModeButton& getSwitch (int i) const noexcept { return *switches[(size_t) i]; }

    /** Copies the processor's values into the controls. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { refresh(); }

    VexiloProcessor& processor;
    std::unique_ptr<RotaryKnob> smooth;
    std::array<std::unique_ptr<GlitchModeButton>, numSwitches> switches;
};
