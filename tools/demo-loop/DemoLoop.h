#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korrin::render
{

/** Four bars of a two-step drum-and-bass groove at 120 BPM, stereo, made in code:
    the same samples on every run. */
juce::AudioBuffer<float> makeDemoLoop (double sampleRate);

constexpr double demoTempo = 120.0;

} // namespace korrin::render
