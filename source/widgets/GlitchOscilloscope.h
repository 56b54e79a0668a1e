#pragma once

#include <array>

#include "AnalysisTaps.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The latest 512 output samples as a glowing trace, polled 30 times a second. */
class GlitchOscilloscope : public juce::Component, private juce::Timer
{
public:
    explicit GlitchOscilloscope (const korrin::AnalysisTaps&);
    ~GlitchOscilloscope() override;

    /** Rebuilds the trace from the scope ring and repaints (the timer's work); a ring that
        holds what the trace already shows (no audio running) costs no repaint. */
    void refresh();

    const juce::Path& getTrace() const noexcept { return trace; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { refresh(); }

    const korrin::AnalysisTaps& taps;
    juce::Path trace;
    std::array<float, korrin::AnalysisTaps::scopeSize> shown{};
    float shownWidth = 0.0f, shownHeight = 0.0f;
};
