#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VexiloProcessor;

/** The latest 512 output samples as a glowing trace, polled 30 times a second. */
class GlitchOscilloscope : public juce::Component, private juce::Timer
{
public:
    explicit GlitchOscilloscope (VexiloProcessor&);
    ~GlitchOscilloscope() override;

    /** Rebuilds the trace from the scope ring and repaints (the timer's work). */
    void refresh();

    const juce::Path& getTrace() const noexcept { return trace; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { refresh(); }

    VexiloProcessor& processor;
    juce::Path trace;
};
