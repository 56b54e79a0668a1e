#pragma once

#include "AnalysisTaps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The output spectrum as a filled, glowing curve over a 20 Hz .. 20 kHz logarithmic axis,
    taken from the audio thread's analysis 20 times a second. */
class SpectrumAnalyzer : public juce::Component, private juce::Timer
{
public:
    static constexpr int numPoints = 256;

    explicit SpectrumAnalyzer (const korrin::AnalysisTaps&);
    ~SpectrumAnalyzer() override;

    /** Takes a new spectrum if one is ready and rebuilds the curve; false if none was. */
    bool updateSpectrum();

    const std::vector<float>& getDisplayBins() const noexcept { return displayBins; }
    const juce::Path& getCurve() const noexcept { return curve; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    const korrin::AnalysisTaps& taps;
    juce::Path curve;
    std::vector<float> displayBins;
};
